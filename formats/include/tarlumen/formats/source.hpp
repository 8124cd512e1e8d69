// The front door of the song files: a path on disk becomes a checked Song. The format comes
// from the file name (".tarlumen.json" or the extension "txt"), the size limit from the format,
// and the bytes go to the UltraStar or the JSON reader.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarlumen/core/song.hpp"
#include "tarlumen/formats/error.hpp"

namespace tarlumen::formats {

enum class SongFormat : std::uint8_t { UltraStar = 0, Json = 1 };

// "ultrastar" or "tarlumen_json": the name in logs and in the library's format column.
std::string_view format_name(SongFormat format);

struct LoadedSong {
  core::Song song;
  std::vector<SongWarning> warnings;  // in the order raised; always empty for JSON
  std::vector<std::uint8_t> bytes;    // the whole file as read (the library hashes it)
  SongFormat format;
};

namespace source {

inline constexpr std::uint64_t kUltraStarLimit = 2097152;
inline constexpr std::uint64_t kJsonLimit = 20971520;

// The final component of the path as text (invalid sequences become U+FFFD), shortened; the
// empty text when the path has no final component.
std::string file_label(const std::filesystem::path& path);

// Json for names ending in ".tarlumen.json" (any case), UltraStar for the extension "txt",
// none otherwise and for names that are not valid Unicode.
std::optional<SongFormat> detect_format(const std::filesystem::path& path);

// Reads a file from a song folder: regular files only (a FIFO or a device named like a song is
// refused without blocking), at most `limit` bytes, `TooLarge` when the file has more, also
// when it grows while being read.
std::expected<std::vector<std::uint8_t>, FormatError> read_file(const std::filesystem::path& path,
                                                                std::uint64_t limit);

std::expected<LoadedSong, FormatError> load_song_file(const std::filesystem::path& path, SongFormat format);

// Detects the format, loads the file and keeps only the song.
std::expected<core::Song, FormatError> load_song(const std::filesystem::path& path);

}  // namespace source
}  // namespace tarlumen::formats
