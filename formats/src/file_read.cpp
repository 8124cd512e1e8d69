// Reading one file from a song folder without trusting it: only regular files are read (opening
// a FIFO would block until a writer appears, a device may never end), and never more than the
// limit plus one byte, so a file that grows while it is read still cannot pass the limit.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "tarlumen/formats/source.hpp"

#if defined(_WIN32)
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarlumen::formats::source {
namespace {

FormatError read_error(const std::filesystem::path& path, std::string_view reason) {
  return FormatError::Read{file_label(path) + ": " + std::string(reason)};
}

std::string errno_text(int error) { return std::error_code(error, std::system_category()).message(); }

}  // namespace

#if defined(_WIN32)

std::expected<std::vector<std::uint8_t>, FormatError> read_file(const std::filesystem::path& path,
                                                                std::uint64_t limit) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec) return std::unexpected(read_error(path, ec.message()));
  if (!std::filesystem::is_regular_file(status)) return std::unexpected(read_error(path, "not a regular file"));
  const std::uint64_t size = std::filesystem::file_size(path, ec);
  if (ec) return std::unexpected(read_error(path, ec.message()));
  if (size > limit) return std::unexpected(FormatError::TooLarge{size, limit});
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(read_error(path, "cannot open the file"));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(limit) + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const auto got = static_cast<std::uint64_t>(in.gcount());
  if (in.bad()) return std::unexpected(read_error(path, "read failed"));
  if (got > limit) return std::unexpected(FormatError::TooLarge{got, limit});
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

#else

std::expected<std::vector<std::uint8_t>, FormatError> read_file(const std::filesystem::path& path,
                                                                std::uint64_t limit) {
  // O_NONBLOCK keeps open() of a FIFO from waiting for a writer; it has no effect on the
  // regular files that are actually read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::unexpected(read_error(path, errno_text(errno)));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::unexpected(read_error(path, errno_text(errno)));
  if (S_ISDIR(info.st_mode)) return std::unexpected(read_error(path, errno_text(EISDIR)));
  if (!S_ISREG(info.st_mode)) return std::unexpected(read_error(path, "not a regular file"));
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > limit) return std::unexpected(FormatError::TooLarge{size, limit});

  // Room for one byte more than the limit: receiving it proves the file is too large now.
  const std::uint64_t capacity = limit + 1;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(capacity, size + 1)));
  std::uint64_t got = 0;
  while (got < capacity) {
    if (got == bytes.size()) bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(capacity, got * 2 + 4096)));
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - static_cast<std::size_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(read_error(path, errno_text(errno)));
    }
    if (n == 0) break;
    got += static_cast<std::uint64_t>(n);
  }
  if (got > limit) {
    struct stat now {};
    const std::uint64_t grown = ::fstat(fd, &now) == 0 ? static_cast<std::uint64_t>(now.st_size) : got;
    return std::unexpected(FormatError::TooLarge{std::max(grown, got), limit});
  }
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

#endif

}  // namespace tarlumen::formats::source
