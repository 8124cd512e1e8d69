// The library's file-system layer on POSIX systems: lstat/stat, readdir, realpath, mkdir.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "library/platform/files.hpp"

namespace tarlumen::app::library::platform {
namespace {

// st_mtim keeps whole seconds rounded down plus positive nanoseconds; a time before 1970 with a
// fraction therefore rounds toward zero by one second more.
std::int64_t unix_seconds(const struct timespec& time) {
  std::int64_t seconds = static_cast<std::int64_t>(time.tv_sec);
  if (seconds < 0 && time.tv_nsec > 0) ++seconds;
  return seconds;
}

EntryInfo info_of(const struct stat& st) {
  EntryInfo info;
  if (S_ISREG(st.st_mode)) {
    info.kind = EntryKind::RegularFile;
  } else if (S_ISDIR(st.st_mode)) {
    info.kind = EntryKind::Directory;
  } else if (S_ISLNK(st.st_mode)) {
    info.kind = EntryKind::SymbolicLink;
  }
  info.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  info.mtime = unix_seconds(st.st_mtim);
  return info;
}

}  // namespace

std::optional<EntryInfo> entry_info(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return info_of(st);
}

std::optional<EntryInfo> target_info(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return info_of(st);
}

std::string_view FileError::kind_text() const {
  switch (code) {
    case ENOENT:
      return "entity not found";
    case EACCES:
    case EPERM:
      return "permission denied";
    case ENOTDIR:
      return "not a directory";
    default:
      return "other error";
  }
}

std::string FileError::message() const {
  // The system's "No space left on device" (or "Input/output error" from a stream) tells a user
  // less than this.
  if (code == ENOSPC) return "the disk is full";
  return std::error_code(code, std::system_category()).message();
}

bool FileError::already_exists() const { return code == EEXIST; }

std::expected<void, FileError> create_new_folder(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) != 0) return std::unexpected(FileError{errno});
  return {};
}

std::expected<std::vector<FolderEntry>, FileError> list_folder(
    const std::filesystem::path& folder, const std::function<void(const FileError&)>& on_entry_error) {
  struct Closer {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  std::unique_ptr<DIR, Closer> dir(::opendir(folder.c_str()));
  if (!dir) return std::unexpected(FileError{errno});
  struct Named {
    std::string name;
    unsigned char type;
  };
  std::vector<Named> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0 && on_entry_error) on_entry_error(FileError{errno});
      break;
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    names.push_back(Named{std::string(name), entry->d_type});
  }
  // std::string compares as unsigned bytes: no locale, no case folding.
  std::sort(names.begin(), names.end(), [](const Named& a, const Named& b) { return a.name < b.name; });

  // Metadata relative to the open folder: no path walk from the root for every entry.
  const int fd = ::dirfd(dir.get());
  const auto stat_at = [fd](const std::string& name, int flags) -> std::optional<EntryInfo> {
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, flags) != 0) return std::nullopt;
    return info_of(st);
  };
  std::vector<FolderEntry> entries;
  entries.reserve(names.size());
  for (auto& named : names) {
    FolderEntry entry;
    switch (named.type) {
      case DT_DIR:
        entry.info = EntryInfo{EntryKind::Directory, 0, 0};
        break;
      case DT_FIFO:
      case DT_SOCK:
      case DT_CHR:
      case DT_BLK:
        entry.info = EntryInfo{EntryKind::Other, 0, 0};
        break;
      default:  // files, links, and systems that do not tell the type
        entry.info = stat_at(named.name, AT_SYMLINK_NOFOLLOW);
        if (entry.info && entry.info->kind == EntryKind::SymbolicLink) entry.target = stat_at(named.name, 0);
    }
    entry.path = folder / std::move(named.name);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::expected<std::filesystem::path, FileError> absolute_path(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) return std::unexpected(FileError{ec.value()});
  return absolute.lexically_normal();
}

std::optional<std::filesystem::path> resolved_path(const std::filesystem::path& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::filesystem::path(resolved.get());
}

bool is_separator(char c) { return c == '/'; }

}  // namespace tarlumen::app::library::platform
