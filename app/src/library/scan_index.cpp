// Indexing one song file: the reader's song becomes an index row with its hash, duration,
// range, difficulty and the media files that exist beside it.
#include <cmath>

#include "library/media_path.hpp"
#include "library/platform/files.hpp"
#include "library/scan.hpp"
#include "tarlumen/core/text.hpp"
#include "tarlumen/formats/source.hpp"

namespace tarlumen::app::library::scan {

namespace fs = std::filesystem;

// Each byte is XORed in before the multiply, and the unsigned product wraps modulo 2^64; swapping
// the two steps would change every hash of non-empty input. Empty input skips the loop and gives
// the start value, "cbf29ce484222325".
std::string fnv1a_hex(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const std::uint8_t byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  // Filled from the last digit back, lowest four bits first. All 16 places are written, so leading
  // zeros stay: a hash of 0x1f reads "000000000000001f".
  for (int i = 15; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = kHex[hash & 0xF];
    hash >>= 4;
  }
  return out;
}

std::optional<std::string> existing_file(const std::optional<fs::path>& media, const fs::path& song_folder) {
  if (!media || !usable_media_file(*media, song_folder)) return std::nullopt;
  // A usable file whose path cannot be made absolute keeps the path as it was given.
  auto absolute = platform::absolute_path(*media);
  const fs::path& result = absolute ? *absolute : *media;
  if (!text::is_valid_utf8(result.native())) return std::nullopt;
  return result.native();
}

std::expected<IndexedSong, std::string> index_song_file(const fs::path& path, std::uint64_t size, std::int64_t mtime) {
  if (!text::is_valid_utf8(path.native())) return std::unexpected(std::string("path is not valid UTF-8"));
  const auto format = formats::source::detect_format(path);
  if (!format) {
    return std::unexpected(
        formats::FormatError(formats::FormatError::UnsupportedFileType{formats::source::file_label(path)}).message());
  }
  auto loaded = formats::source::load_song_file(path, *format);
  if (!loaded) return std::unexpected(loaded.error().message());
  const core::Song& song = loaded->song;
  const core::Track& track = song.main_track();
  if (track.phrases().empty()) return std::unexpected(std::string("song has no notes"));

  const core::SongMeta& meta = song.meta();
  IndexedSong row;
  row.path = path.native();
  row.hash = fnv1a_hex(loaded->bytes);
  row.format = std::string(formats::format_name(*format));
  row.title = meta.title;
  row.artist = meta.artist;
  // An end that is absent, infinite, NaN, zero or negative gives way to the track's own end: 185.5
  // is kept, 0 is not.
  row.duration = meta.end && std::isfinite(*meta.end) && *meta.end > 0 ? *meta.end : track.end_time();
  if (const auto range = track.vocal_range()) row.range = storage::NoteRange{range->low, range->high};
  row.difficulty = track.difficulty();
  const fs::path folder = path.parent_path();
  row.audio_path = existing_file(song.audio(), folder);
  row.cover_path = existing_file(meta.cover, folder);
  row.language = meta.language;
  row.year = meta.year;
  // Size and time are the walk's values, not read again here: if the file changes after the walk
  // saw it, the row keeps the old values and the next scan's comparison can notice.
  row.file_size = size;
  row.file_mtime = mtime;
  return row;
}

}  // namespace tarlumen::app::library::scan
