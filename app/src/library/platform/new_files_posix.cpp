// Writing new files on POSIX systems with open/read/write, so that a failure keeps the
// system's own error number (a full disk is ENOSPC, not a stream's generic failure).
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "library/platform/files.hpp"

namespace tarlumen::app::library::platform {
namespace {

// Closes on scope exit; close() itself is checked where its error matters.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // A file system may report a failed write only when the file is closed.
  std::expected<void, FileError> close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return std::unexpected(FileError{errno});
    return {};
  }

 private:
  int fd_;
};

std::expected<void, FileError> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(FileError{errno});
    }
    if (n == 0) return std::unexpected(FileError{EIO});
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<Fd, FileError> create_new(const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(FileError{errno});
  return std::expected<Fd, FileError>(std::in_place, fd);
}

}  // namespace

std::expected<void, FileError> copy_new_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  int in_fd;
  do {
    in_fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  } while (in_fd < 0 && errno == EINTR);
  if (in_fd < 0) return std::unexpected(FileError{errno});
  Fd in(in_fd);
  auto out = create_new(to);
  if (!out) return std::unexpected(out.error());
  std::array<char, 1 << 16> buffer{};
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(FileError{errno});
    }
    if (n == 0) break;
    if (auto written = write_all(out->get(), std::string_view(buffer.data(), static_cast<std::size_t>(n))); !written) {
      return written;
    }
  }
  return out->close();
}

std::expected<void, FileError> write_new_file(const std::filesystem::path& path, std::string_view bytes) {
  auto out = create_new(path);
  if (!out) return std::unexpected(out.error());
  if (auto written = write_all(out->get(), bytes); !written) return written;
  return out->close();
}

}  // namespace tarlumen::app::library::platform
