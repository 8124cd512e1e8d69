// A real full disk for a test: the body runs in a child process that mounts a small tmpfs of
// its own in a private mount namespace, so nothing outside sees the mount and it ends with the
// child. The body reports what it saw as text, which the parent checks.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace tarlumen::app::testing {

namespace detail {

inline bool write_proc(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// Root unshares the mounts alone; anyone else first becomes root of a user namespace.
inline bool enter_private_mounts() {
  if (::unshare(CLONE_NEWNS) != 0) {
    const auto uid = ::getuid();
    const auto gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    write_proc("/proc/self/setgroups", "deny");
    if (!write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")) return false;
    if (!write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) return false;
  }
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace detail

// Fills the file system that holds `folder` until a write finds no room, leaving `spare_bytes`
// free in a file that is removed at the end (tmpfs counts whole pages).
inline void fill_disk(const std::filesystem::path& folder, std::size_t spare_bytes = 0) {
  const auto spare = folder / "spare.bin";
  if (spare_bytes > 0) std::ofstream(spare, std::ios::binary) << std::string(spare_bytes, 's');
  const int fd = ::open((folder / "fill.bin").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const std::string block(4096, 'f');
  while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
  }
  // The last partial page too.
  while (fd >= 0 && ::write(fd, "f", 1) > 0) {
  }
  if (fd >= 0) ::close(fd);
  std::error_code ec;
  std::filesystem::remove(spare, ec);
}

// Runs `body` with a tmpfs of `kib` KiB mounted at `mount` (an existing empty folder) and
// returns its report; none when this system lets no test mount a file system.
inline std::optional<std::string> on_small_disk(const std::filesystem::path& mount, std::size_t kib,
                                                const std::function<std::string(const std::filesystem::path&)>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::close(fds[0]);
    const std::string options = "size=" + std::to_string(kib) + "k";
    if (!detail::enter_private_mounts() || ::mount("tarlumen-test", mount.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      ::_exit(77);
    }
    const std::string report = body(mount);
    const bool sent = ::write(fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    report.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed with status " + std::to_string(status);
  return report;
}

}  // namespace tarlumen::app::testing
