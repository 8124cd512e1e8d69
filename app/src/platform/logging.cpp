// Log outputs over the core logging facade. Each record is formatted once; the line goes to
// standard error and to the log file with whole-buffer writes, the file under its own lock,
// so lines of different threads never mix.
#include "platform/logging.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include "tarlumen/core/text.hpp"

namespace tarlumen::app::platform::logging {
namespace {

// Sends the log records to standard error and to a file in the logs folder. init runs once: it
// reads the level from LOG_LEVEL, opens the file, and installs a LogWriter as the only sink. From
// then on each record is formatted by write and handed on by write_line. A file that cannot be
// opened does not stop the program; the writer then works without one.
constexpr const char* kTarget = "tarlumen_app::logging";

// Writes the whole buffer, retrying after interruptions and partial writes.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // Any other error drops the rest of the text without a report, since reporting it through
      // the log would lead back here.
      return;
    }
    if (n == 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// An unset, blank or non-UTF-8 value gives the default result. An unknown word gives Info with the
// flag set, which makes init warn; "DEBUG" is lowered to "debug" and matches.
ParsedLevel parse_level(const std::optional<std::string>& text) {
  if (!text || !tarlumen::text::is_valid_utf8(*text)) return {};
  const std::string_view trimmed = tarlumen::text::trim(*text);
  if (trimmed.empty()) return {};
  // The trimmed view points into the caller's text, so lowering works on a copy.
  std::string lower(trimmed);
  for (char& c : lower) c = ascii_lower(c);
  struct Name {
    std::string_view text;
    log::Level level;
  };
  constexpr Name names[] = {{"error", log::Level::Error},
                            {"warn", log::Level::Warn},
                            {"info", log::Level::Info},
                            {"debug", log::Level::Debug},
                            {"trace", log::Level::Trace}};
  for (const auto& n : names) {
    if (n.text == lower) return {n.level, false};
  }
  return {log::Level::Info, true};
}

std::string filter_text(log::Level level) { return "warn,tarlumen=" + std::string(log::level_name(level)); }

LogFile& LogFile::operator=(LogFile&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before it is replaced, or it would leak. The source is
    // then set to -1 so that its destructor does not close the one taken over; the self-check
    // above keeps an object from closing its own.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

LogFile::~LogFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<LogFile, std::error_code> open_log_file(const std::filesystem::path& logs) {
  const std::filesystem::path file = logs / kLogFileName;
  std::error_code size_error;
  const auto size = std::filesystem::file_size(file, size_error);
  // A file that does not exist yet makes file_size fail, which counts as not too big, and open
  // then creates it. The size is looked at only here, so the file can grow past the limit during a
  // run.
  const bool too_big = !size_error && size > kLogFileTruncateAbove;
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (too_big ? O_TRUNC : O_APPEND);
  int fd;
  do {
    fd = ::open(file.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::system_category()));
  return LogFile(fd);
}

std::string_view error_kind_name(const std::error_code& error) {
  // The numbers below are errno values and have that meaning only in these two categories.
  if (error.category() != std::system_category() && error.category() != std::generic_category()) return "Other";
  switch (error.value()) {
    case EACCES:
    case EPERM: return "PermissionDenied";
    case ENOENT: return "NotFound";
    case EEXIST: return "AlreadyExists";
    case EISDIR: return "IsADirectory";
    case ENOTDIR: return "NotADirectory";
    case EROFS: return "ReadOnlyFilesystem";
    case ENOSPC: return "StorageFull";
    case EDQUOT: return "FilesystemQuotaExceeded";
    case ENAMETOOLONG: return "InvalidFilename";
    case ELOOP: return "FilesystemLoop";
    case EMFILE:
    case ENFILE: return "Uncategorized";
    case EINTR: return "Interrupted";
    case ETXTBSY: return "ExecutableFileBusy";
    case EBUSY: return "ResourceBusy";
    default: return "Other";
  }
}

LogWriter::LogWriter(std::optional<LogFile> file, bool to_stderr) : file_(std::move(file)), to_stderr_(to_stderr) {}

void LogWriter::write(const log::Record& record) {
  std::string line = log::format_record(record);
  // The line feed joins the buffer before writing, so a line and its end go out together.
  line += '\n';
  write_line(line);
}

void LogWriter::write_line(std::string_view line) {
  if (to_stderr_) write_all(STDERR_FILENO, line);
  if (file_) {
    // The lock is held for all of write_all, because a partial write needs a second call and
    // another thread's line could land between the two.
    std::lock_guard lock(file_mutex_);
    write_all(file_->fd(), line);
  }
}

void init(const std::filesystem::path& logs) {
  static std::atomic<bool> installed{false};
  // exchange returns the old value, so exactly one caller goes on even if several arrive at once.
  // Later calls change nothing, whatever folder they name.
  if (installed.exchange(true)) return;

  const ParsedLevel level = parse_level(
      []() -> std::optional<std::string> {
        const char* v = std::getenv("LOG_LEVEL");
        return v ? std::optional<std::string>(v) : std::nullopt;
      }());
  auto file = open_log_file(logs);
  std::optional<std::error_code> file_error;
  std::optional<LogFile> opened;
  if (file) {
    opened = std::move(*file);
  } else {
    // Kept for later, as no sink is installed yet that could report it.
    file_error = file.error();
  }

  // The facade reads the filter as "warnings for everyone, this level for our own targets".
  log::set_own_level(level.level);
  // Leaked so that threads still logging during exit never see it destroyed.
  static auto* writer = new std::shared_ptr<LogWriter>(std::make_shared<LogWriter>(std::move(opened)));
  log::set_sinks({*writer});

  // Both warnings wait until the sinks are set, so that they reach the outputs just installed.
  if (level.unrecognised) log::warn(kTarget, "LOG_LEVEL is not one of error, warn, info, debug, trace; using info");
  if (file_error) {
    log::warn(kTarget, "cannot open the log file, logging to stderr only", {{"kind", error_kind_name(*file_error)}});
  }
}

}  // namespace tarlumen::app::platform::logging
