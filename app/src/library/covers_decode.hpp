// From a cover file beside a song to a square thumbnail: read the file with a size limit,
// recognise PNG, JPEG or BMP by its first bytes, check the image's size before decoding any
// pixel, cut the centred square and scale it to the thumbnail edge. Runs on task-pool threads.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace tarlumen::app::library {

inline constexpr const char* kCoversLogTarget = "tarlumen_app::library::covers";

// Fixed when the App is built; every decode job gets a copy.
struct CoverLimits {
  std::uint64_t max_file_bytes = 16ULL * 1024 * 1024;    // larger cover files are not read
  std::uint64_t max_alloc_bytes = 256ULL * 1024 * 1024;  // the decoded RGBA image may not need more
  std::uint32_t max_dimension = 8192;                     // widest and tallest image accepted
  std::uint32_t thumbnail_edge = 256;                     // side of every thumbnail
};

// What a decode job returns on success: edge x edge RGBA pixels, rows top to bottom, straight
// (not premultiplied) alpha, and the size of the image before it was cropped.
struct CoverThumbnail {
  std::vector<std::uint8_t> pixels;
  std::uint32_t edge = 0;
  std::uint32_t source_width = 0;
  std::uint32_t source_height = 0;
};

// Why a cover cannot be used; message() is the text logged with "cover is not usable".
struct CoverFailure {
  enum class Kind : std::uint8_t {
    Unreadable = 0,         // cannot be opened or read, or not a regular file
    FileTooLarge = 1,       // above max_file_bytes
    UnsupportedFormat = 2,  // not a PNG, JPEG or BMP the decoder supports
    ImageTooLarge = 3,      // above max_dimension or max_alloc_bytes
    Corrupted = 4,          // any other decoding error, or a side of 0 pixels
    TaskFailed = 5,         // the job ended without a reply
  };
  Kind kind;

  std::string_view message() const;
  bool operator==(const CoverFailure&) const = default;
};

using CoverResult = std::expected<CoverThumbnail, CoverFailure>;

namespace covers {

// The format is taken from the content only; the file name plays no part.
enum class CoverFormat : std::uint8_t { Png, Jpeg, Bmp };
std::expected<CoverFormat, CoverFailure> sniff_format(std::span<const std::uint8_t> bytes);

// Decodes the image, cuts its centred square (column (w - side) / 2, row (h - side) / 2,
// rounded down) and scales it to edge x edge: area averaging when reducing, a triangle
// filter when enlarging or at equal size.
CoverResult decode_thumbnail(std::span<const std::uint8_t> bytes, std::uint32_t edge, const CoverLimits& limits);

// Reads the file (regular files only, never more than max_file_bytes + 1 bytes, the size
// checked before reading) and decodes it.
CoverResult read_cover(const std::filesystem::path& path, std::uint32_t edge, const CoverLimits& limits);

// The task-pool job: reads and decodes one cover at the limits' thumbnail edge.
CoverResult load_job(const std::filesystem::path& path, const CoverLimits& limits);

}  // namespace covers
}  // namespace tarlumen::app::library
