// Cover files to thumbnails: the centred square and its scaling, the format taken from the
// content, the size limits checked before reading or decoding, and what is not a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "cover_images.hpp"
#include "library/covers_decode.hpp"
#include "tarlumen/testing/temp_dir.hpp"

namespace tarlumen::app::library {
namespace {

using cover_test::Picture;
using cover_test::Rgba;
using Kind = CoverFailure::Kind;

// Encoded images go from memory through covers::decode_thumbnail, and files on disk through
// covers::load_job; both give either a square thumbnail or a CoverFailure. The in-memory tests
// draw pictures whose colours reveal which source pixels ended up where, then read single
// thumbnail pixels back with thumb_at. The file tests work in a temporary directory, since they
// are about size on disk and the kind of directory entry. Except where a test tightens the memory
// limit, the default limits apply, and the expected positions rely on their 256-pixel thumbnail
// edge.
constexpr CoverLimits kLimits{};

CoverResult decode(const std::string& encoded, CoverLimits limits = kLimits) {
  const auto data = cover_test::bytes(encoded);
  return covers::decode_thumbnail(data, limits.thumbnail_edge, limits);
}

Rgba thumb_at(const CoverThumbnail& t, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (static_cast<std::size_t>(y) * t.edge + x) * 4;
  return {t.pixels[i], t.pixels[i + 1], t.pixels[i + 2], t.pixels[i + 3]};
}

TEST(CoverThumbnail, WideImageKeepsItsCentredSquareUnscaled) {
  // Every pixel tells where it came from: red and blue the column, green the row.
  const Picture wide = cover_test::picture(512, 256, [](int x, int y) {
    // A column can reach 511, which does not fit in a byte, so red takes its low eight bits and
    // blue the rest: column 300 becomes red 44, blue 1.
    return Rgba{static_cast<std::uint8_t>(x & 255), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x >> 8), 255};
  });
  const auto thumb = decode(cover_test::png(wide));
  ASSERT_TRUE(thumb) << thumb.error().message();
  EXPECT_EQ(thumb->edge, 256U);
  EXPECT_EQ(thumb->source_width, 512U);
  EXPECT_EQ(thumb->source_height, 256U);
  ASSERT_EQ(thumb->pixels.size(), 256U * 256U * 4U);
  for (std::uint32_t y = 0; y < 256; y += 5) {
    for (std::uint32_t x = 0; x < 256; x += 3) {
      // The centred square starts at column (512 - 256) / 2 = 128. With one source pixel for each
      // thumbnail pixel nothing is blended, so the colours must match exactly.
      ASSERT_EQ(thumb_at(*thumb, x, y), wide.at(static_cast<int>(x) + 128, static_cast<int>(y))) << x << "," << y;
    }
  }
}

TEST(CoverThumbnail, TallImageIsCutToItsMiddleRowsAndEnlarged) {
  // Rows 0-99 red, 100-199 green with a dark-to-light ramp from left to right, 200-299 blue.
  const Picture tall = cover_test::picture(100, 300, [](int x, int y) {
    if (y < 100) return Rgba{255, 0, 0, 255};
    if (y >= 200) return Rgba{0, 0, 255, 255};
    return Rgba{0, static_cast<std::uint8_t>(50 + 2 * x), 0, 255};
  });
  const auto thumb = decode(cover_test::png(tall));
  ASSERT_TRUE(thumb) << thumb.error().message();
  EXPECT_EQ(thumb->source_width, 100U);
  EXPECT_EQ(thumb->source_height, 300U);
  // At rows 0 and 255 the sampling point falls about 0.3 of a pixel outside source rows 100-199.
  // It has to be clamped to the crop, not to the whole picture, or the red and blue rows would
  // blend in.
  for (const std::uint32_t y : {0U, 128U, 255U}) {
    const Rgba left = thumb_at(*thumb, 0, y);
    const Rgba middle = thumb_at(*thumb, 128, y);
    const Rgba right = thumb_at(*thumb, 255, y);
    EXPECT_EQ(left[0], 0) << y;  // no red row leaks in at the top edge
    EXPECT_EQ(right[2], 0) << y;  // no blue row at the bottom
    // Column 0 samples 0.5 * 100 / 256 - 0.5 = -0.30, clamped to source column 0, which is 50.
    // Column 255 samples 99.30, clamped to 99, which is 50 + 2 * 99 = 248.
    EXPECT_EQ(left[1], 50) << y;
    EXPECT_EQ(right[1], 248) << y;
    // Bilinear along the ramp: target column 128 samples source column 128.5 * 100 / 256 - 0.5.
    EXPECT_NEAR(middle[1], 50.0 + 2.0 * (128.5 * 100.0 / 256.0 - 0.5), 1.0) << y;
  }
}

TEST(CoverThumbnail, ReducingAveragesTheAreaEachPixelCovers) {
  // 2 x 2 blocks of 0, 100, 200, 100 average to exactly 100; point sampling would not.
  const Picture fine = cover_test::picture(512, 512, [](int x, int y) {
    const std::uint8_t v = static_cast<std::uint8_t>(((x & 1) + (y & 1)) * 100);
    return Rgba{v, v, v, 255};
  });
  const auto thumb = decode(cover_test::png(fine));
  ASSERT_TRUE(thumb) << thumb.error().message();
  // At exactly half size each thumbnail pixel covers one whole block, so corners and inner pixels
  // give the same value.
  for (const std::uint32_t at : {0U, 77U, 255U}) EXPECT_EQ(thumb_at(*thumb, at, at), (Rgba{100, 100, 100, 255}));
}

TEST(CoverThumbnail, TransparentPixelsDoNotDarkenTheColour) {
  // One opaque white pixel in each 2 x 2 block, three transparent black ones: a quarter of
  // the alpha, but the colour of the only pixel that shows.
  const Picture sparse = cover_test::picture(512, 512, [](int x, int y) {
    return (x & 1) == 0 && (y & 1) == 0 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 0};
  });
  const auto thumb = decode(cover_test::png(sparse));
  ASSERT_TRUE(thumb) << thumb.error().message();
  const Rgba centre = thumb_at(*thumb, 128, 128);
  // The alpha is 255 / 4 = 63.75. The colour is weighted by alpha, so the three transparent pixels
  // count for nothing; a plain average would give about 64 instead of 255.
  EXPECT_NEAR(centre[3], 64, 1);
  EXPECT_NEAR(centre[0], 255, 1);
}

TEST(CoverThumbnail, EveryFormatByItsContent) {
  const Picture teal = cover_test::solid(64, 40, {20, 160, 150, 255});
  std::string rle = cover_test::bmp(teal);
  // The compression field lies 16 bytes into the info header, which follows the 14-byte file
  // header, hence offset 30.
  rle[30] = 1;  // BI_RLE8 compression, which the decoder does not support
  // Irregular pixels compress poorly, so cutting this file in half ends it within the pixel data.
  const std::string noisy = cover_test::png(cover_test::picture(64, 64, [](int x, int y) {
    const auto v = static_cast<std::uint8_t>((x * 7919 + y * 104729) % 251);
    return Rgba{v, static_cast<std::uint8_t>(v * 3), static_cast<std::uint8_t>(v * 5), 255};
  }));
  std::string gif = "GIF89a";
  gif.append(40, '\0');
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<Kind> failure;
  };
  const Case cases[] = {
      {"png", cover_test::png(teal), std::nullopt},
      {"jpeg", cover_test::jpeg(teal), std::nullopt},
      {"bmp", cover_test::bmp(teal), std::nullopt},
      {"gif", gif, Kind::UnsupportedFormat},
      {"text", "just some text, not an image\n", Kind::UnsupportedFormat},
      {"empty", "", Kind::UnsupportedFormat},
      {"bmp with run-length compression", rle, Kind::UnsupportedFormat},
      {"png signature, then garbage", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, 'x'), Kind::Corrupted},
      {"truncated png", noisy.substr(0, noisy.size() / 2), Kind::Corrupted},
      {"10000 x 10 png", cover_test::png(cover_test::solid(10000, 10, {0, 0, 0, 255})), Kind::ImageTooLarge},
      {"10 x 8193 png", cover_test::png(cover_test::solid(10, 8193, {0, 0, 0, 255})), Kind::ImageTooLarge},
  };
  for (const Case& c : cases) {
    const auto got = decode(c.bytes);
    if (!c.failure) {
      ASSERT_TRUE(got) << c.what << ": " << got.error().message();
      // The picture is one flat colour, so cropping and enlarging leave it unchanged and the
      // tolerance only has to absorb the JPEG loss.
      const Rgba centre = thumb_at(*got, 128, 128);
      EXPECT_NEAR(centre[0], 20, 3) << c.what;
      EXPECT_NEAR(centre[1], 160, 3) << c.what;
      EXPECT_NEAR(centre[2], 150, 3) << c.what;
    } else {
      ASSERT_FALSE(got) << c.what;
      EXPECT_EQ(got.error().kind, *c.failure) << c.what << ": " << got.error().message();
    }
  }
}

TEST(CoverThumbnail, DecodedSizeIsCheckedAgainstTheMemoryLimit) {
  const std::string square = cover_test::png(cover_test::solid(64, 64, {1, 2, 3, 255}));
  CoverLimits tight = kLimits;
  // The limit is inclusive: 64 * 64 pixels of four bytes need 16384 bytes, which passes, while a
  // limit of 16383 is refused.
  tight.max_alloc_bytes = 64 * 64 * 4;
  EXPECT_TRUE(decode(square, tight));
  tight.max_alloc_bytes -= 1;
  const auto refused = decode(square, tight);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "image is too large");
}

TEST(CoverFailure, Texts) {
  const std::pair<Kind, std::string_view> texts[] = {
      {Kind::Unreadable, "file is not readable"},       {Kind::FileTooLarge, "file is too large"},
      {Kind::UnsupportedFormat, "format is not supported"}, {Kind::ImageTooLarge, "image is too large"},
      {Kind::Corrupted, "image data is corrupted"},     {Kind::TaskFailed, "decoding task failed"},
  };
  for (const auto& [kind, text] : texts) EXPECT_EQ(CoverFailure{kind}.message(), text);
}

class ReadCover : public ::testing::Test {
 protected:
  tarlumen::testing::TempDir dir;

  // A file of exactly `size` bytes starting with `head` (the rest is a hole of zeros).
  std::filesystem::path sized(const std::string& name, const std::string& head, std::uint64_t size) {
    const auto path = dir.write(name, head);
    std::filesystem::resize_file(path, size);
    return path;
  }
  static CoverResult read(const std::filesystem::path& path) { return covers::load_job(path, kLimits); }
};

TEST_F(ReadCover, SizeLimitFormatAndFileKind) {
  const std::string small_png = cover_test::png(cover_test::solid(8, 8, {200, 10, 10, 255}));
  const std::string small_jpeg = cover_test::jpeg(cover_test::solid(8, 8, {200, 10, 10, 255}));
  const auto fifo = dir.path() / "cover.png";
  // An ordinary blocking open of a fifo with no writer would wait for one, so the job has to turn
  // it away by its file kind or this test would hang.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir.path() / "folder.jpg");
  struct Case {
    const char* what;
    std::filesystem::path path;
    std::optional<std::string_view> failure;
  };
  // The two PNG cases around 16 MiB pin the boundary: 16777216 bytes are accepted and 16777217
  // refused, although both files begin with the same valid image.
  const Case cases[] = {
      {"20 MiB jpeg", sized("big.jpg", small_jpeg, 20ULL << 20), "file is too large"},
      {"one byte over 16 MiB", sized("over.png", small_png, (16ULL << 20) + 1), "file is too large"},
      // A PNG decoder stops at the image's end, so the padding after it does no harm.
      {"exactly 16 MiB", sized("exact.png", small_png, 16ULL << 20), std::nullopt},
      {"text named .png", dir.write("notes.png", "these are notes"), "format is not supported"},
      {"fifo named cover.png", fifo, "file is not readable"},
      {"folder named like a cover", dir.path() / "folder.jpg", "file is not readable"},
      {"missing file", dir.path() / "missing.png", "file is not readable"},
      {"jpeg", dir.write("ok.jpg", small_jpeg), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = read(c.path);
    if (c.failure) {
      ASSERT_FALSE(got) << c.what;
      EXPECT_EQ(got.error().message(), *c.failure) << c.what;
    } else {
      ASSERT_TRUE(got) << c.what << ": " << got.error().message();
      // A cover smaller than the thumbnail is enlarged to the full edge, while the source width
      // still reports the original 8 pixels.
      EXPECT_EQ(got->edge, 256U) << c.what;
      EXPECT_EQ(got->source_width, 8U) << c.what;
    }
  }
}

}  // namespace
}  // namespace tarlumen::app::library
