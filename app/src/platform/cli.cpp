// Command-line parsing. Arguments are taken one at a time; an option's value is always the
// next argument, whatever it looks like, and the first error ends parsing.
#include "platform/cli.hpp"

#include <array>
#include <charconv>

#include "tarlumen/core/decimal.hpp"
#include "tarlumen/core/text.hpp"

namespace tarlumen::app::platform {

// Turns the argument list into one CommandLine value, or into the message for the first argument
// that is refused. parse_command_line walks the list and passes most option values to small
// helpers, which return an empty optional for whatever they do not accept; the calling branch then
// picks the message. Those messages are built from the same name tables and limits that the checks
// use, so the two cannot drift apart. The usage text spells the names and limits out by hand, so a
// change to a table or a limit has to be repeated there.
const std::string_view kUsage =
    "Usage: tarlumen [OPTIONS]\n"
    "\n"
    "Options:\n"
    "  --data-dir <path>           keep the database, settings and logs in <path>\n"
    "  --console-tuner             print the detected pitch in the terminal, no window\n"
    "  --perf                      show the performance overlay (toggle with F3)\n"
    "  --soak <minutes>            run a synthetic exercise unattended, exit 0 if no dropouts\n"
    "  --sync-test                 play a click at the song start and at every note start\n"
    "  --exit-after-first-frame    close the window after the first frame (startup timing)\n"
    "  --screenshot <screen> <file.png>\n"
    "                              open the screen, save its picture and exit; screens:\n"
    "                              wizard, main_menu, library, pre_start, game, results,\n"
    "                              exercises, tuner, range_test, progress, settings, profiles\n"
    "  --theme <name>              dark, light or high_contrast for this run only\n"
    "  --ui-scale <factor>         interface scale from 1.0 to 2.0 for this run only\n"
    "  --window <width>x<height>   window size at startup, from 960x540\n"
    "  -V, --version               print the version\n"
    "  -h, --help                  print this help";

namespace {

// In enum order; the names are the App's screen names and the settings' theme codes.
constexpr std::array<std::string_view, kCliScreenCount> kScreenNames = {
    "wizard",    "main_menu", "library",    "pre_start", "game",     "results",
    "exercises", "tuner",     "range_test", "progress",  "settings", "profiles",
};
// The index found here is cast straight to CliTheme, so "light" at index 1 must stay
// CliTheme::Light. A table with fewer names than its count still compiles and ends in empty names,
// which an empty argument would match.
constexpr std::array<std::string_view, kCliThemeCount> kThemeNames = {"dark", "light", "high_contrast"};

// Plain comparisons do not depend on the locale and, unlike std::isdigit, accept a negative char,
// as bytes above 127 can be.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Exact, case-sensitive match of a name; its index in `names`.
template <std::size_t N>
std::optional<std::size_t> index_of_name(const std::array<std::string_view, N>& names, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == text) return i;
  }
  return std::nullopt;
}

std::optional<CliScreen> screen_from_name(std::string_view text) {
  const auto index = index_of_name(kScreenNames, text);
  // The cast needs the table and the enum to have the same order and length.
  return index ? std::optional<CliScreen>(static_cast<CliScreen>(*index)) : std::nullopt;
}

std::optional<CliTheme> theme_from_name(std::string_view text) {
  const auto index = index_of_name(kThemeNames, text);
  return index ? std::optional<CliTheme>(static_cast<CliTheme>(*index)) : std::nullopt;
}

template <std::size_t N>
std::string names_list(const std::array<std::string_view, N>& names) {
  std::string out;
  for (const std::string_view name : names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

// One decimal, as the limits are printed in the message.
std::string one_decimal(float value) {
  char buf[32];
  // to_chars writes no terminating null, so the string is built up to the returned end. It also
  // ignores the locale, so 2 is always printed as "2.0" with a point.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
  return ec == std::errc{} ? std::string(buf, end) : std::string("?");
}

std::string soak_message() {
  return "--soak needs a number of minutes from " + std::to_string(kSoakMinMinutes) + " to " +
         std::to_string(kSoakMaxMinutes);
}

std::string ui_scale_message() {
  return "--ui-scale needs a number from " + one_decimal(kUiScaleMin) + " to " + one_decimal(kUiScaleMax);
}

std::string window_message() {
  // A default WindowSize serves as the example, so the message ends in 1280x720 and follows any
  // change of the default start size.
  const WindowSize example{};
  return "--window needs a size from " + std::to_string(kWindowMin.width) + "x" + std::to_string(kWindowMin.height) +
         " to " + std::to_string(kWindowMax.width) + "x" + std::to_string(kWindowMax.height) + ", for example " +
         std::to_string(example.width) + "x" + std::to_string(example.height);
}

// The extension of a file name: the text after its last ".", where ".." and a name whose
// only dot is its first character have none. Works on bytes, so any file name is fine.
std::optional<std::string_view> file_extension(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The path "/" keeps its slash in the loop above and arrives here with an empty name.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  // Only the last dot counts: "a.tar.png" gives "png". A name ending in a dot, such as "shot.",
  // gives an empty extension rather than none, and the comparison with "png" still refuses it.
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

bool equals_ascii_ignoring_case(std::string_view a, std::string_view b) {
  // With equal lengths checked first, the loop can index both texts with the same i.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// at() throws std::out_of_range for a value outside the table instead of reading past its end.
std::string_view cli_name(CliScreen screen) { return kScreenNames.at(static_cast<std::size_t>(screen)); }
std::string_view cli_name(CliTheme theme) { return kThemeNames.at(static_cast<std::size_t>(theme)); }

std::optional<std::uint32_t> parse_decimal_u32(std::string_view text) {
  // Only one plus is dropped: "++5" leaves "+5", which fails the digit check, and a lone "+"
  // leaves an empty text.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The text holds only digits by now, so what remains to be caught is overflow: 4294967295 passes
  // and 4294967296 is refused.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<float> parse_plain_float(std::string_view text) {
  // Out of the float range (overflow or underflow) counts as not a number here.
  const auto value = text::parse_plain_decimal<float>(text);
  return value ? std::optional<float>(*value) : std::nullopt;
}

std::optional<WindowSize> parse_window_size(std::string_view text) {
  // The first x splits the text, so "1280x720x2" leaves "720x2" as the height, which is not a
  // number. A missing side, as in "x720", is refused as an empty number.
  const auto sep = text.find_first_of("xX");
  if (sep == std::string_view::npos) return std::nullopt;
  const auto width = parse_decimal_u32(text.substr(0, sep));
  const auto height = parse_decimal_u32(text.substr(sep + 1));
  if (!width || !height) return std::nullopt;
  // Both ends of each range are allowed, and width and height are checked separately, so no aspect
  // ratio is enforced.
  if (*width < kWindowMin.width || *width > kWindowMax.width) return std::nullopt;
  if (*height < kWindowMin.height || *height > kWindowMax.height) return std::nullopt;
  return WindowSize{*width, *height};
}

// Options add up in one CommandLine, and a repeated option replaces its earlier value. The modes
// share one field, so the last of --console-tuner, --version and --help decides. Parsing goes on
// after --help, so a wrong argument behind it still ends in an error.
std::expected<CommandLine, std::string> parse_command_line(std::span<const std::string> args) {
  CommandLine cli;
  auto fail = [](std::string message) { return std::unexpected(std::move(message)); };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The value after an option, when there is one.
    auto next = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    // An argument that is not valid UTF-8 matches no option and falls through to the last branch.
    const bool unicode = text::is_valid_utf8(arg);

    if (unicode && arg == "--data-dir") {
      const std::string* value = next();
      // The value is not checked for UTF-8, because a path may be any bytes; only a missing or
      // empty one is refused.
      if (value == nullptr || value->empty()) return fail("--data-dir needs a path");
      cli.data_dir = std::filesystem::path(*value);
    } else if (unicode && arg == "--console-tuner") {
      cli.mode = RunMode::ConsoleTuner;
    } else if (unicode && arg == "--perf") {
      cli.options.perf = true;
    } else if (unicode && arg == "--soak") {
      const std::string* value = next();
      std::optional<std::uint32_t> minutes;
      if (value != nullptr && text::is_valid_utf8(*value)) minutes = parse_decimal_u32(*value);
      // A missing value, a text that is no number and a number out of range share one message; 0
      // and 1441 are both refused.
      if (!minutes || *minutes < kSoakMinMinutes || *minutes > kSoakMaxMinutes) return fail(soak_message());
      cli.options.soak_minutes = *minutes;
    } else if (unicode && arg == "--sync-test") {
      cli.options.sync_test = true;
    } else if (unicode && arg == "--exit-after-first-frame") {
      cli.options.exit_after_first_frame = true;
    } else if (unicode && arg == "--screenshot") {
      const std::string* screen_text = next();
      std::optional<CliScreen> screen;
      if (screen_text != nullptr && text::is_valid_utf8(*screen_text)) screen = screen_from_name(*screen_text);
      if (!screen) return fail("--screenshot needs a screen name: " + names_list(kScreenNames));
      // The screen name has to be taken before the file, since each next() consumes one argument.
      // Only the extension of the path is checked here, not whether the file can be written.
      const std::string* file = next();
      const auto ext = file != nullptr ? file_extension(*file) : std::nullopt;
      if (!ext || !equals_ascii_ignoring_case(*ext, "png")) return fail("--screenshot needs a path to a .png file");
      cli.screenshot = ScreenshotRequest{*screen, std::filesystem::path(*file)};
    } else if (unicode && arg == "--theme") {
      const std::string* value = next();
      std::optional<CliTheme> theme;
      if (value != nullptr && text::is_valid_utf8(*value)) theme = theme_from_name(*value);
      if (!theme) return fail("--theme needs one of: " + names_list(kThemeNames));
      cli.options.theme = *theme;
    } else if (unicode && arg == "--ui-scale") {
      const std::string* value = next();
      std::optional<float> scale;
      if (value != nullptr && text::is_valid_utf8(*value)) scale = parse_plain_float(*value);
      // NaN fails both comparisons, infinities fail the range.
      if (!scale || !(*scale >= kUiScaleMin && *scale <= kUiScaleMax)) return fail(ui_scale_message());
      cli.options.ui_scale = *scale;
    } else if (unicode && arg == "--window") {
      const std::string* value = next();
      std::optional<WindowSize> size;
      if (value != nullptr && text::is_valid_utf8(*value)) size = parse_window_size(*value);
      if (!size) return fail(window_message());
      cli.window = *size;
    } else if (unicode && (arg == "-V" || arg == "--version")) {
      cli.mode = RunMode::Version;
    } else if (unicode && (arg == "-h" || arg == "--help")) {
      cli.mode = RunMode::Help;
    } else {
      // The argument may hold arbitrary bytes, so it is converted before it becomes part of the
      // message.
      return fail("unknown argument: " + text::to_valid_utf8(arg) + " (run with --help to list the arguments)");
    }
  }

  // Checked after the loop, so the pair is refused in whichever order the two options were given.
  if (cli.screenshot && cli.options.soak_minutes) return fail("--screenshot cannot be combined with --soak");
  return cli;
}

}  // namespace tarlumen::app::platform
