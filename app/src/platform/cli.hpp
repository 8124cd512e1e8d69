// The command line: what a run does, the options that reach the application object, the
// screenshot request and the usage text. Plain data in the command line's own words: the App
// maps a screen or a theme named here onto its own types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarlumen::app::platform {

enum class RunMode : std::uint8_t { Window, ConsoleTuner, Version, Help };

// The screens --screenshot opens, in the order the usage text and its error list name them.
enum class CliScreen : std::uint8_t {
  Wizard,
  MainMenu,
  Library,
  PreStart,
  Game,
  Results,
  Exercises,
  Tuner,
  RangeTest,
  Progress,
  Settings,
  Profiles,
};
inline constexpr std::size_t kCliScreenCount = 12;

// The themes --theme takes.
enum class CliTheme : std::uint8_t { Dark, Light, HighContrast };
inline constexpr std::size_t kCliThemeCount = 3;

// The names the command line takes: "wizard", "main_menu", ...; "dark", "light", "high_contrast".
std::string_view cli_name(CliScreen screen);
std::string_view cli_name(CliTheme theme);

// Command-line options for the application object; never saved.
struct RunOptions {
  bool perf = false;
  std::optional<std::uint32_t> soak_minutes;
  bool sync_test = false;
  bool exit_after_first_frame = false;
  std::optional<CliTheme> theme;
  std::optional<float> ui_scale;

  bool operator==(const RunOptions&) const = default;
};

struct ScreenshotRequest {
  CliScreen screen;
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

}  // namespace tarlumen::app::platform
