// The library's file-system layer on POSIX systems: lstat/stat, readdir, realpath.
#include <dirent.h>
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

std::string FileError::message() const { return std::error_code(code, std::system_category()).message(); }

std::expected<std::vector<std::filesystem::path>, FileError> list_folder(
    const std::filesystem::path& folder, const std::function<void(const FileError&)>& on_entry_error) {
  struct Closer {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  std::unique_ptr<DIR, Closer> dir(::opendir(folder.c_str()));
  if (!dir) return std::unexpected(FileError{errno});
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0 && on_entry_error) on_entry_error(FileError{errno});
      break;
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  dir.reset();
  // std::string compares as unsigned bytes: no locale, no case folding.
  std::sort(names.begin(), names.end());
  std::vector<std::filesystem::path> paths;
  paths.reserve(names.size());
  for (auto& name : names) paths.push_back(folder / std::move(name));
  return paths;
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
