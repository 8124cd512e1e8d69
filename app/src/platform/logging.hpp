// The program's log outputs: LOG_LEVEL, the log file in the logs folder, and the writer that
// puts every formatted line whole on standard error and into the file.
#pragma once

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "tarlumen/core/log.hpp"

namespace tarlumen::app::platform::logging {

inline constexpr std::uintmax_t kLogFileTruncateAbove = 5 * 1024 * 1024;  // 5,242,880 bytes
inline constexpr const char* kLogFileName = "tarlumen.log";

struct ParsedLevel {
  log::Level level = log::Level::Info;
  bool unrecognised = false;

  bool operator==(const ParsedLevel&) const = default;
};

// LOG_LEVEL: trimmed, ASCII case ignored; unset, not UTF-8 or empty means info (not flagged);
// anything else means info, flagged.
ParsedLevel parse_level(const std::optional<std::string>& text);

// "warn,tarlumen=INFO": warnings for everyone, the chosen level for our own targets.
std::string filter_text(log::Level level);

// An open log file (a file descriptor), closed when dropped.
class LogFile {
 public:
  explicit LogFile(int fd) : fd_(fd) {}
  LogFile(LogFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  LogFile& operator=(LogFile&& other) noexcept;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  ~LogFile();
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Opens logs/tarlumen.log for appending, or empties it first when it is larger than 5 MiB.
// Creates the file when it is missing.
std::expected<LogFile, std::error_code> open_log_file(const std::filesystem::path& logs);

// The name of an OS error's kind, as the log-file warning reports it ("PermissionDenied").
std::string_view error_kind_name(const std::error_code& error);

// Destination of every line: all of it to standard error, then all of it to the file.
// Write errors are ignored. Safe from several threads; a line is never split.
class LogWriter final : public log::Sink {
 public:
  explicit LogWriter(std::optional<LogFile> file, bool to_stderr = true);
  void write(const log::Record& record) override;
  void write_line(std::string_view line);  // line includes its line feed

 private:
  std::mutex file_mutex_;
  std::optional<LogFile> file_;
  bool to_stderr_;
};

// Starts logging once per process: level from LOG_LEVEL, the log file in `logs`, then the
// warnings about an unknown level or a missing log file. Later calls do nothing.
void init(const std::filesystem::path& logs);

}  // namespace tarlumen::app::platform::logging
