// The library walk: every library folder is read depth first, song files are recognised by
// name, files whose size, time and index version match the database's record are skipped
// without being opened, and the others are read and turned into index rows or error rows.
// Nothing here touches the database; `library::run_scan` brings the known files in and takes
// the output away.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "tarlumen/storage/library.hpp"

namespace tarlumen::app::library {

using storage::IndexedSong;
using storage::KnownFile;
using storage::ScanError;

// The two counters the library footer reads while a scan runs. The scan task and its owner
// share one through a shared pointer; both start at 0 for each task.
struct ScanProgress {
  std::atomic<std::uint64_t> files_seen{0};  // regular files counted by the walk
  std::atomic<std::uint64_t> parsed{0};      // song files indexed successfully
};

}  // namespace tarlumen::app::library

namespace tarlumen::app::library::scan {

inline constexpr const char* kLogTarget = "tarlumen_app::library::scan";

// The most regular files one walk counts.
inline constexpr std::uint64_t kFileLimit = 200000;
// Folders down to this many levels below a library folder are read.
inline constexpr std::uint32_t kMaxDepth = 8;

using KnownFiles = std::unordered_map<std::string, KnownFile>;

struct ScanOutput {
  std::vector<IndexedSong> songs;         // indexed by this walk, in walk order
  std::vector<ScanError> errors;          // song files that failed (stored)
  std::vector<ScanError> folder_errors;   // library folders that could not be listed (never stored)
  std::vector<std::string> unchanged;     // song files skipped as unchanged
  std::uint64_t files_seen = 0;
  std::uint64_t skipped_unchanged = 0;
  std::uint64_t elapsed_ms = 0;
  bool cancelled = false;
  bool stopped_at_limit = false;
};

// Indexes one song file from its path and the size and time the walk read.
using IndexFile = std::function<std::expected<IndexedSong, std::string>(const std::filesystem::path&,
                                                                        std::uint64_t size, std::int64_t mtime)>;

// What a caller may change about a walk; tests use a small limit and a counting indexer.
struct WalkOptions {
  std::uint64_t file_limit = kFileLimit;
  IndexFile index;  // empty: index_song_file
};

ScanOutput scan_library(const std::vector<std::filesystem::path>& roots, const KnownFiles& known,
                        const std::atomic<bool>& cancel, ScanProgress& progress, const WalkOptions& options = {});

// Reads and indexes one song file; the error is the reason text of its error row.
std::expected<IndexedSong, std::string> index_song_file(const std::filesystem::path& path, std::uint64_t size,
                                                        std::int64_t mtime);

// The absolute text of a media path that names a usable file of the song folder (see
// usable_media_file); none for no path, anything else, or a text that is not valid UTF-8.
std::optional<std::string> existing_file(const std::optional<std::filesystem::path>& media,
                                         const std::filesystem::path& song_folder);

// FNV-1a, 64 bits, as 16 lower-case hexadecimal digits.
std::string fnv1a_hex(std::span<const std::uint8_t> bytes);

// Milliseconds between two instants, saturating.
std::uint64_t elapsed_ms_since(std::chrono::steady_clock::time_point start);

}  // namespace tarlumen::app::library::scan
