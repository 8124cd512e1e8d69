// Records that cross the boundary between the library scan and the song index.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tarlumen/storage/profiles.hpp"

namespace tarlumen::storage {

// Version of the indexer; a known file whose stored version differs counts as changed.
inline constexpr std::int64_t INDEX_VERSION = 1;

// One song file that indexed successfully.
struct IndexedSong {
  std::string path;
  std::string hash;
  std::string format;  // "ultrastar", "tarlumen_json"
  std::string title;
  std::string artist;
  double duration = 0.0;  // seconds
  std::optional<NoteRange> range;
  std::uint8_t difficulty = 0;
  std::optional<std::string> audio_path;
  std::optional<std::string> cover_path;
  std::optional<std::string> language;
  std::optional<std::uint16_t> year;
  std::uint64_t file_size = 0;
  std::int64_t file_mtime = 0;  // Unix seconds
};

// One song file that failed to index (input of a scan apply and a listed row).
struct ScanError {
  std::string path;
  std::string message;
  std::uint64_t file_size = 0;
  std::int64_t file_mtime = 0;
  friend bool operator==(const ScanError&, const ScanError&) = default;
};

// What the index holds about one path, so the scan can skip unchanged files.
struct KnownFile {
  std::uint64_t file_size = 0;
  std::int64_t file_mtime = 0;
  std::int64_t index_version = 0;
  friend bool operator==(const KnownFile&, const KnownFile&) = default;
};

// One listed song.
struct SongRow {
  std::int64_t id = 0;
  std::string path;
  std::string hash;
  std::string format;
  std::string title;
  std::string artist;
  double duration = 0.0;
  std::optional<NoteRange> range;
  std::uint8_t difficulty = 0;
  std::optional<std::string> audio_path;
  std::optional<std::string> cover_path;
  std::optional<std::string> language;
  std::optional<std::uint16_t> year;
  std::uint64_t file_size = 0;
  std::int64_t file_mtime = 0;
  std::int64_t added_at = 0;
  std::optional<std::uint32_t> best_score;  // of the profile given to list_songs
};

}  // namespace tarlumen::storage
