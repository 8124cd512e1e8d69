// The file-system operations the song library needs, as plain values: an entry's metadata with
// and without following links, a folder's entries in byte order, the kind of error that kept a
// folder from being read, and lexical and resolved absolute forms of a path. One source file per
// platform implements it; nothing else in the library calls the operating system for files.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarlumen::app::library::platform {

// Only regular files are files: FIFOs, sockets and devices are `Other` and are never opened.
enum class EntryKind : std::uint8_t { RegularFile, Directory, SymbolicLink, Other };

struct EntryInfo {
  EntryKind kind = EntryKind::Other;
  std::uint64_t size = 0;
  std::int64_t mtime = 0;  // last write, Unix seconds truncated toward zero
};

// The entry itself, a link reported as `SymbolicLink`; none when its metadata cannot be read.
std::optional<EntryInfo> entry_info(const std::filesystem::path& path);

// The entry after following every link (never `SymbolicLink`); none when that fails.
std::optional<EntryInfo> target_info(const std::filesystem::path& path);

// A failure of the system, kept as its error number.
struct FileError {
  int code = 0;
  // The fixed description of the error's kind: "entity not found", "permission denied",
  // "not a directory", or "other error".
  std::string_view kind_text() const;
  // The system's own text, for logs; "the disk is full" when the disk has no room left.
  std::string message() const;
  bool already_exists() const;
};

// One entry of a folder listing with its metadata, read while the folder was open.
struct FolderEntry {
  std::filesystem::path path;       // the folder joined with the entry's name
  std::optional<EntryInfo> info;    // the entry itself, links not followed; none when unreadable
  std::optional<EntryInfo> target;  // a link's target after following; none otherwise or on failure
};

// The folder's entries ("." and ".." left out), sorted by name byte by byte, each with its
// metadata. An entry that cannot be read ends the listing there: `on_entry_error` hears of it
// and the entries read so far are returned. Size and time are read only for files and links.
std::expected<std::vector<FolderEntry>, FileError> list_folder(
    const std::filesystem::path& folder, const std::function<void(const FileError&)>& on_entry_error);

// Joined to the current folder when relative, then normalised lexically; links are not
// resolved. Fails only when the current folder cannot be read.
std::expected<std::filesystem::path, FileError> absolute_path(const std::filesystem::path& path);

// Creates one new folder (its parent must exist). Fails when anything of that name already
// exists, with `already_exists()` set, so that a created folder belongs to its creator alone.
std::expected<void, FileError> create_new_folder(const std::filesystem::path& path);

// Copies the file `from` to the new file `to`, which must not exist yet. The system's error
// (ENOSPC for a full disk) when opening, reading or writing fails; a partial `to` may be left.
std::expected<void, FileError> copy_new_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes `bytes` as the new file `path`, which must not exist yet; the system's error as above.
std::expected<void, FileError> write_new_file(const std::filesystem::path& path, std::string_view bytes);

// The path with every link, "." and ".." resolved; none when some component does not exist.
std::optional<std::filesystem::path> resolved_path(const std::filesystem::path& path);

// The separators that end a path component on this platform.
bool is_separator(char c);

// The path's components without the empty one that a trailing separator adds, so paths compare
// component by component whatever their trailing separators.
inline std::vector<std::filesystem::path> components(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> parts;
  for (const auto& part : path) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

}  // namespace tarlumen::app::library::platform
