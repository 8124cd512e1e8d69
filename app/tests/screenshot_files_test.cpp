// The screenshot file and the synthetic results attempt.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "screenshot/png_file.hpp"
#include "screenshot/synthetic_results.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/temp_dir.hpp"

namespace tarlumen::app::screenshot {
namespace {

// Reads the file as raw bytes. Binary mode keeps line-end bytes unchanged, which the signature
// check needs, and a file that cannot be opened gives an empty string rather than an error.
std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads the big-endian numbers PNG uses: the bytes 00 00 00 25 give 37. The cast to an unsigned
// byte comes before the OR because a plain char may be signed, and a byte from 0x80 up would then
// fill the upper bits with ones. The caller makes sure four bytes exist from `at`.
std::uint32_t be32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return v;
}

// The pattern runs over all four channels, alpha included, so swapped channels, shifted rows or
// changed alpha would show in a byte comparison. Byte 1 is 31; byte 32 is 992 ^ 1 = 993, which the
// cast cuts to 225.
ui::RgbaImage gradient(int width, int height) {
  ui::RgbaImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>((i * 31) ^ (i >> 5));
  return image;
}

TEST(ScreenshotPngTest, DecodesToTheSameBytesWithAnRgbaHeader) {
  tarlumen::testing::TempDir dir;
  const auto path = dir.path() / "a.png";
  const ui::RgbaImage picture = gradient(37, 21);
  const auto written = write_png(path, picture);
  ASSERT_TRUE(written.has_value()) << written.error();
  EXPECT_EQ(*written, (PictureSize{37, 21}));

  const std::string file = read_all(path);
  // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, checksum 4), so
  // this check covers the fixed offsets read below.
  ASSERT_GT(file.size(), 33U);
  EXPECT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(file.substr(12, 4), "IHDR");
  // The IHDR data starts at 16, after the signature, the chunk length and the type: width at 16,
  // height at 20, then one byte each from 24 on.
  EXPECT_EQ(be32(file, 16), 37U);
  EXPECT_EQ(be32(file, 20), 21U);
  EXPECT_EQ(file[24], 8);   // bit depth
  EXPECT_EQ(file[25], 6);   // RGBA
  EXPECT_EQ(file[28], 0);   // no interlacing
  int w = 0, h = 0, n = 0;
  stbi_uc* decoded = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(decoded, decoded + static_cast<std::size_t>(w) * h * 4), picture.pixels);
  stbi_image_free(decoded);
  // Nothing but the target is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(ScreenshotPngTest, FailuresLeaveTheTargetAsItWas) {
  tarlumen::testing::TempDir dir;
  const auto path = dir.path() / "old.png";
  std::ofstream(path, std::ios::binary) << "previous picture";
  {  // Beyond 32 bits: refused without a record.
    // Each block has its own capture, so a count sees only the records of that block's write.
    tarlumen::testing::LogCapture log;
    const std::vector<std::uint8_t> pixels(16);
    // A width of 2^32 is one more than a 32-bit field can hold and would be cut to 0, so this
    // overload takes 64-bit sizes and has to refuse before narrowing.
    const auto result = write_png(path, std::uint64_t{1} << 32, 1, pixels);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "the picture could not be written");
    EXPECT_TRUE(log.records().empty());
  }
  {  // Pixels that do not fill the size.
    tarlumen::testing::LogCapture log;
    ui::RgbaImage short_picture = gradient(8, 8);
    // An 8 x 8 picture needs 256 bytes; ten are left, so reading by the stated size would run past
    // the end.
    short_picture.pixels.resize(10);
    EXPECT_EQ(write_png(path, short_picture).error(), "the picture could not be written");
    EXPECT_EQ(log.count("screenshot cannot be written"), 1U);
  }
  {  // A target that is a folder: the rename fails after the temporary file was complete.
    tarlumen::testing::LogCapture log;
    const auto folder = dir.path() / "folder.png";
    std::filesystem::create_directory(folder);
    std::filesystem::create_directory(folder / "inside");
    EXPECT_FALSE(write_png(folder, gradient(4, 4)).has_value());
    EXPECT_EQ(log.count("screenshot cannot be written"), 1U);
  }
  EXPECT_EQ(read_all(path), "previous picture");
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  // The two entries are old.png and folder.png. The iterator does not go into subfolders, so
  // "inside" is not counted.
  EXPECT_EQ(entries, 2U) << "no temporary file is left behind";
}

TEST(ScreenshotPngTest, UnwritableFolderLogsTheError) {
  tarlumen::testing::LogCapture log;
  // The caller gets the same general message as for the other failures; the system's own reason is
  // found only in the log record.
  const auto result = write_png("/nonexistent/x.png", gradient(2, 2));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "the picture could not be written");
  const auto record = log.once("screenshot cannot be written");
  EXPECT_EQ(record.level, log::Level::Error);
  EXPECT_EQ(record.target, "tarlumen_app::screenshot");
  EXPECT_NE(record.field("error").find("No such file or directory"), std::string::npos) << record.field("error");
}

TEST(SyntheticResultsTest, SameRangeGivesTheSameResult) {
  SyntheticInputs inputs;
  inputs.range = storage::NoteRange{50, 70};
  inputs.started_at = 1'700'000'000;
  const auto first = synthetic_finished_session(inputs);
  inputs.started_at += 3600;  // another moment, the same attempt
  const auto second = synthetic_finished_session(inputs);
  ASSERT_TRUE(first.has_value() && second.has_value());
  ASSERT_TRUE(first->result.has_value());
  // Only the results are compared, since the start times differ by an hour on purpose.
  EXPECT_EQ(*first->result, *second->result);
  EXPECT_EQ(first->state, game::SessionState::Ended);
  // The detune pattern keeps the score off the top and off zero.
  EXPECT_GT(first->result->score, 0U);
  EXPECT_LT(first->result->score, 10000U);

  // Frames: one per 10 ms up to a second after the last note's end.
  double last_end = 0.0;
  // The maximum over all phrases finds the last end without relying on the phrases being in time
  // order.
  for (const auto& phrase : first->track().phrases()) last_end = std::max(last_end, phrase.last().end());
  // The division is rounded down, so a partial step adds no frame: with a 10 ms step and a last
  // end at 20.004 s, 2100.4 steps give 2100 frames.
  EXPECT_EQ(first->frames_total, static_cast<std::uint64_t>(std::floor((last_end + 1.0) / kFrameStepS)));
  EXPECT_EQ(first->frames_without_song_time, 0U);

  // Without a saved range the fallback 48..67 gives a different attempt.
  inputs.range.reset();
  const auto fallback = synthetic_finished_session(inputs);
  ASSERT_TRUE(fallback.has_value());
  // The first note's pitch is enough to show that the range shapes the track itself and not just
  // the score.
  EXPECT_NE(fallback->track().phrases().front().first().midi, first->track().phrases().front().first().midi);
}

TEST(SyntheticResultsTest, DetuneFollowsTheNoteIndex) {
  const double expected[] = {0.0, 0.05, -0.10, 0.30, 0.0, -0.45, 0.90, 0.10};
  // Twenty indexes go through the eight values twice and then four more, which checks the wrap:
  // index 8 is 0.0 again and index 13 gives -0.45.
  for (std::size_t i = 0; i < 20; ++i) EXPECT_DOUBLE_EQ(synthetic_detune(i), expected[i % 8]) << i;
}

}  // namespace
}  // namespace tarlumen::app::screenshot
