// The command line: what a run does, the options that reach the application object, the
// screenshot request, the usage text and the exit-code cell of a windowed run.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/screen_id.hpp"
#include "settings.hpp"

namespace tarlumen::app {

enum class RunMode : std::uint8_t { Window, ConsoleTuner, Version, Help };

// Command-line options for the application object; never saved.
struct RunOptions {
  bool perf = false;
  std::optional<std::uint32_t> soak_minutes;
  bool sync_test = false;
  bool exit_after_first_frame = false;
  std::optional<Theme> theme;
  std::optional<float> ui_scale;

  bool operator==(const RunOptions&) const = default;
};

struct ScreenshotRequest {
  ScreenId screen;
  std::filesystem::path file;  // its extension is "png" in any letter case

  bool operator==(const ScreenshotRequest&) const = default;
};

struct WindowSize {
  std::uint32_t width = 1280;
  std::uint32_t height = 720;

  bool operator==(const WindowSize&) const = default;
};

struct CommandLine {
  RunMode mode = RunMode::Window;
  std::optional<std::filesystem::path> data_dir;
  RunOptions options;
  std::optional<ScreenshotRequest> screenshot;
  WindowSize window;
};

// The exit code of a windowed run: one byte shared between main and the application object.
// Copies share the same byte; it starts at 0.
class ExitCodeCell {
 public:
  ExitCodeCell() : code_(std::make_shared<std::atomic<std::uint8_t>>(0)) {}
  std::uint8_t get() const { return code_->load(std::memory_order_acquire); }
  void set(std::uint8_t code) { code_->store(code, std::memory_order_release); }

 private:
  std::shared_ptr<std::atomic<std::uint8_t>> code_;
};

// The usage text; it ends without a line feed.
extern const std::string_view kUsage;

inline constexpr std::uint32_t kSoakMinMinutes = 1;
inline constexpr std::uint32_t kSoakMaxMinutes = 1440;
inline constexpr float kUiScaleMin = 1.0f;
inline constexpr float kUiScaleMax = 2.0f;
inline constexpr WindowSize kWindowMin{960, 540};
inline constexpr WindowSize kWindowMax{7680, 4320};

// Parses the arguments after the program name (operating-system strings: bytes, not
// necessarily UTF-8). The error is the message to print.
std::expected<CommandLine, std::string> parse_command_line(std::span<const std::string> args);

// "<width>x<height>" (x or X) within the window limits.
std::optional<WindowSize> parse_window_size(std::string_view text);

// An unsigned 32-bit decimal number: optional leading "+", then digits only, no overflow.
std::optional<std::uint32_t> parse_decimal_u32(std::string_view text);

// A float in the usual syntax: optional sign, digits with an optional decimal point,
// optional exponent. No blanks, no hex, no "inf" or "nan" words; a value outside the float
// range (overflow or underflow to zero) is refused.
std::optional<float> parse_plain_float(std::string_view text);

}  // namespace tarlumen::app
