// Cover files to thumbnails with stb_image and stb_image_resize, compiled here once and kept
// private to this file. The decoder never sees an image that is larger than the limits: the
// header is read first (stb's info step), and STBI_MAX_DIMENSIONS is a second guard.
#include "library/covers_decode.hpp"

#include <climits>
#include <cstring>
#include <memory>
#include <string_view>

#include "tarlumen/formats/source.hpp"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 8192
#include <stb_image.h>

#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

namespace tarlumen::app::library {

std::string_view CoverFailure::message() const {
  switch (kind) {
    case Kind::Unreadable:
      return "file is not readable";
    case Kind::FileTooLarge:
      return "file is too large";
    case Kind::UnsupportedFormat:
      return "format is not supported";
    case Kind::ImageTooLarge:
      return "image is too large";
    case Kind::Corrupted:
      return "image data is corrupted";
    case Kind::TaskFailed:
      return "decoding task failed";
  }
  return "decoding task failed";
}

namespace covers {
namespace {

using Kind = CoverFailure::Kind;

std::unexpected<CoverFailure> fail(Kind kind) { return std::unexpected(CoverFailure{kind}); }

bool starts_with(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> magic) {
  return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.begin(), magic.size()) == 0;
}

// stb's short failure reasons for images it does not support (as opposed to broken ones).
bool unsupported_feature(std::string_view reason) {
  for (const std::string_view known :
       {"only 8-bit", "no header height", "1/2/4/8/16-bit only", "unknown BMP", "BMP RLE", "BMP JPEG/PNG"}) {
    if (reason == known) return true;
  }
  return false;
}

Kind decode_failure(bool header_read) {
  const char* raw = stbi_failure_reason();
  const std::string_view reason = raw == nullptr ? std::string_view() : std::string_view(raw);
  if (unsupported_feature(reason)) return Kind::UnsupportedFormat;
  if (reason == "outofmem") return Kind::ImageTooLarge;
  // Before the size is known, "too large" is the dimension guard; afterwards stb also uses it
  // for broken chunk lengths.
  if (!header_read && reason == "too large") return Kind::ImageTooLarge;
  return Kind::Corrupted;
}

// The header reader of the format the magic bytes named. stbi_info_from_memory would try every
// format in turn and keep only the last one's failure reason.
int read_header(CoverFormat format, std::span<const std::uint8_t> bytes, int* width, int* height, int* channels) {
  stbi__context context;
  stbi__start_mem(&context, bytes.data(), static_cast<int>(bytes.size()));
  switch (format) {
    case CoverFormat::Png:
      return stbi__png_info(&context, width, height, channels);
    case CoverFormat::Jpeg:
      return stbi__jpeg_info(&context, width, height, channels);
    case CoverFormat::Bmp:
      return stbi__bmp_info(&context, width, height, channels);
  }
  return 0;
}

// Every alpha byte of the side x side square (rows `stride` pixels apart) is 255.
bool opaque(const stbi_uc* square, std::uint64_t side, std::uint64_t stride) {
  for (std::uint64_t y = 0; y < side; ++y) {
    const stbi_uc* row = square + y * stride * 4;
    for (std::uint64_t x = 0; x < side; ++x) {
      if (row[x * 4 + 3] != 255) return false;
    }
  }
  return true;
}

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

}  // namespace

std::expected<CoverFormat, CoverFailure> sniff_format(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A})) return CoverFormat::Png;
  if (starts_with(bytes, {0xFF, 0xD8, 0xFF})) return CoverFormat::Jpeg;
  if (starts_with(bytes, {0x42, 0x4D})) return CoverFormat::Bmp;
  return fail(Kind::UnsupportedFormat);
}

CoverResult decode_thumbnail(std::span<const std::uint8_t> bytes, std::uint32_t edge, const CoverLimits& limits) {
  const auto format = sniff_format(bytes);
  if (!format) return std::unexpected(format.error());
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return fail(Kind::FileTooLarge);
  if (edge == 0 || edge > limits.max_dimension) return fail(Kind::Corrupted);
  const auto length = static_cast<int>(bytes.size());

  // The header alone: the size is checked before any pixel is decoded.
  int width = 0;
  int height = 0;
  int channels = 0;
  if (read_header(*format, bytes, &width, &height, &channels) == 0) {
    return fail(decode_failure(false));
  }
  if (width <= 0 || height <= 0) return fail(Kind::Corrupted);
  const auto w = static_cast<std::uint64_t>(width);
  const auto h = static_cast<std::uint64_t>(height);
  if (w > limits.max_dimension || h > limits.max_dimension || w * h * 4 > limits.max_alloc_bytes) {
    return fail(Kind::ImageTooLarge);
  }

  int got_w = 0;
  int got_h = 0;
  const std::unique_ptr<stbi_uc, StbFree> image(stbi_load_from_memory(bytes.data(), length, &got_w, &got_h, &channels, 4));
  if (!image) return fail(decode_failure(true));
  if (got_w != width || got_h != height) return fail(Kind::Corrupted);

  const std::uint64_t side = std::min(w, h);
  const std::uint64_t left = (w - side) / 2;
  const std::uint64_t top = (h - side) / 2;
  const stbi_uc* square = image.get() + (top * w + left) * 4;

  CoverThumbnail thumb;
  thumb.edge = edge;
  thumb.source_width = static_cast<std::uint32_t>(width);
  thumb.source_height = static_cast<std::uint32_t>(height);
  thumb.pixels.resize(static_cast<std::size_t>(edge) * edge * 4);
  // Box in stb's resizer is area averaging when reducing. Where the square has transparent
  // pixels, colour is weighted by alpha while filtering so they do not bleed their colour into
  // the thumbnail; an opaque square skips that work.
  const stbir_filter filter = side > edge ? STBIR_FILTER_BOX : STBIR_FILTER_TRIANGLE;
  const int alpha_channel = opaque(square, side, w) ? STBIR_ALPHA_CHANNEL_NONE : 3;
  const int ok = stbir_resize_uint8_generic(square, static_cast<int>(side), static_cast<int>(side), width * 4,
                                            thumb.pixels.data(), static_cast<int>(edge), static_cast<int>(edge),
                                            static_cast<int>(edge) * 4, 4, alpha_channel, 0, STBIR_EDGE_CLAMP, filter,
                                            STBIR_COLORSPACE_LINEAR, nullptr);
  if (ok == 0) return fail(Kind::ImageTooLarge);  // the resizer could not get its work memory
  return thumb;
}

CoverResult read_cover(const std::filesystem::path& path, std::uint32_t edge, const CoverLimits& limits) {
  auto bytes = formats::source::read_file(path, limits.max_file_bytes);
  if (!bytes) {
    return fail(bytes.error().is<formats::FormatError::TooLarge>() ? Kind::FileTooLarge : Kind::Unreadable);
  }
  return decode_thumbnail(*bytes, edge, limits);
}

CoverResult load_job(const std::filesystem::path& path, const CoverLimits& limits) {
  return read_cover(path, limits.thumbnail_edge, limits);
}

}  // namespace covers
}  // namespace tarlumen::app::library
