// Command-line parsing: every option, its value syntax and ranges, and the error texts.
#include "platform/cli.hpp"

#include <gtest/gtest.h>

#include "app/command_line.hpp"
#include "app/exit_code.hpp"
#include "app/screen_id.hpp"

#include <string>
#include <vector>

namespace tarlumen::app::platform {
namespace {

// The expected messages are written out in full and compared whole, so a new wording, limit or
// screen in the parser has to be repeated here.
const std::string kScreenMessage =
    "--screenshot needs a screen name: wizard, main_menu, library, pre_start, game, results, exercises, tuner, "
    "range_test, progress, settings, profiles";
const std::string kPngMessage = "--screenshot needs a path to a .png file";
const std::string kSoakMessage = "--soak needs a number of minutes from 1 to 1440";
const std::string kScaleMessage = "--ui-scale needs a number from 1.0 to 2.0";
const std::string kWindowMessage = "--window needs a size from 960x540 to 7680x4320, for example 1280x720";
const std::string kThemeMessage = "--theme needs one of: dark, light, high_contrast";
const std::string kDataDirMessage = "--data-dir needs a path";

// Takes the arguments by value so that the tests can pass braced lists. The program's own name is
// not among them: the first element is already parsed as an option.
std::expected<CommandLine, std::string> parse(std::vector<std::string> args) { return parse_command_line(args); }

// The argument is quoted as it was given. An empty one therefore leaves two spaces in a row after
// the colon.
std::string unknown(const std::string& arg) {
  return "unknown argument: " + arg + " (run with --help to list the arguments)";
}

TEST(CommandLine, NoArgumentsIsAWindowedRunWithDefaults) {
  const auto cli = parse({});
  ASSERT_TRUE(cli);
  EXPECT_EQ(cli->mode, RunMode::Window);
  EXPECT_FALSE(cli->data_dir);
  EXPECT_EQ(cli->options, RunOptions{});
  EXPECT_FALSE(cli->screenshot);
  EXPECT_EQ(cli->window, (WindowSize{1280, 720}));
}

TEST(CommandLine, EveryOptionSetsItsField) {
  const auto cli = parse({"--data-dir", "/tmp/a", "--perf", "--soak", "30", "--sync-test", "--exit-after-first-frame",
                          "--theme", "high_contrast", "--ui-scale", "1.5", "--window", "1920x1080"});
  // The streamed part of a gtest assertion is evaluated only when it fails, so error() is not
  // called on a successful result.
  ASSERT_TRUE(cli) << cli.error();
  EXPECT_EQ(cli->data_dir, std::filesystem::path("/tmp/a"));
  EXPECT_TRUE(cli->options.perf);
  EXPECT_EQ(cli->options.soak_minutes, 30u);
  EXPECT_TRUE(cli->options.sync_test);
  EXPECT_TRUE(cli->options.exit_after_first_frame);
  EXPECT_EQ(cli->options.theme, CliTheme::HighContrast);
  // Exact comparison works here because 1.5 has an exact binary form.
  EXPECT_EQ(cli->options.ui_scale, 1.5f);
  EXPECT_EQ(cli->window, (WindowSize{1920, 1080}));

  // Parsed in a call of its own, since a screenshot cannot be combined with the soak option used
  // above. The path keeps its capital extension.
  const auto shot = parse({"--screenshot", "pre_start", "out/shot.PNG"});
  ASSERT_TRUE(shot) << shot.error();
  ASSERT_TRUE(shot->screenshot);
  EXPECT_EQ(shot->screenshot->screen, CliScreen::PreStart);
  EXPECT_EQ(shot->screenshot->file, std::filesystem::path("out/shot.PNG"));
}

// The mode options share one field, and a later one replaces an earlier one. Help and version do
// not end parsing either: "--help --console-tuner" runs the console tuner.
TEST(CommandLine, ModesLastOneWins) {
  struct Case {
    std::vector<std::string> args;
    RunMode mode;
  };
  const Case cases[] = {
      {{"--console-tuner"}, RunMode::ConsoleTuner},
      {{"-V"}, RunMode::Version},
      {{"--version"}, RunMode::Version},
      {{"-h"}, RunMode::Help},
      {{"--help"}, RunMode::Help},
      {{"--help", "--console-tuner"}, RunMode::ConsoleTuner},
      {{"--console-tuner", "-V", "-h"}, RunMode::Help},
      {{"-h", "--version"}, RunMode::Version},
  };
  for (const auto& c : cases) {
    const auto cli = parse(c.args);
    ASSERT_TRUE(cli) << c.args.front();
    EXPECT_EQ(cli->mode, c.mode) << c.args.front();
  }
}

TEST(CommandLine, RepeatedOptionsKeepTheLastValue) {
  const auto cli = parse({"--data-dir", "first", "--data-dir", "second", "--theme", "light", "--theme", "dark"});
  ASSERT_TRUE(cli);
  EXPECT_EQ(cli->data_dir, std::filesystem::path("second"));
  EXPECT_EQ(cli->options.theme, CliTheme::Dark);
}

// An option that takes a value consumes the next argument without looking at it. Here "--help"
// becomes the directory, and the mode stays Window.
TEST(CommandLine, ValuesAreTheNextArgumentWhateverItLooksLike) {
  const auto cli = parse({"--data-dir", "--help"});
  ASSERT_TRUE(cli);
  EXPECT_EQ(cli->mode, RunMode::Window);
  EXPECT_EQ(cli->data_dir, std::filesystem::path("--help"));
}

// Options match only as whole, case-sensitive arguments: "--window=1280x720" is not split at the
// sign and "-Vh" is not read as two short options. For a screenshot the screen name is checked
// before the file, so "Game" gives the screen message although "x.png" is fine. A file named just
// ".png" is refused because a leading dot starts a name, not an extension.
TEST(CommandLine, RefusedArgumentsGiveTheirMessage) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--bogus", "--help"}, unknown("--bogus")},
      {{"--window=1280x720"}, unknown("--window=1280x720")},
      {{"-Vh"}, unknown("-Vh")},
      {{"--HELP"}, unknown("--HELP")},
      {{""}, unknown("")},
      {{"--data-dir"}, kDataDirMessage},
      {{"--data-dir", ""}, kDataDirMessage},
      {{"--soak"}, kSoakMessage},
      {{"--theme"}, kThemeMessage},
      {{"--theme", "Dark"}, kThemeMessage},
      {{"--theme", "high-contrast"}, kThemeMessage},
      {{"--ui-scale"}, kScaleMessage},
      {{"--window"}, kWindowMessage},
      {{"--screenshot"}, kScreenMessage},
      {{"--screenshot", "Game", "x.png"}, kScreenMessage},
      {{"--screenshot", "game"}, kPngMessage},
      {{"--screenshot", "game", ".png"}, kPngMessage},
      {{"--screenshot", "game", "dir/.png"}, kPngMessage},
      {{"--screenshot", "game", "shot.jpg"}, kPngMessage},
      {{"--screenshot", "game", "shot"}, kPngMessage},
      {{"--screenshot", "game", "png"}, kPngMessage},
      {{"--screenshot", "game", ""}, kPngMessage},
      {{"--screenshot", "game", "shot.png.bak"}, kPngMessage},
      // The first error ends parsing.
      {{"--theme", "blue", "--bogus"}, kThemeMessage},
      // The combination test runs after the last argument, before any mode is acted on.
      {{"--help", "--soak", "5", "--screenshot", "game", "shot.png"}, "--screenshot cannot be combined with --soak"},
      {{"--screenshot", "game", "shot.png", "--soak", "1"}, "--screenshot cannot be combined with --soak"},
      {{"--soak", "5", "--screenshot", "game", "shot.png", "--bogus"}, unknown("--bogus")},
  };
  for (const auto& c : cases) {
    const auto cli = parse(c.args);
    // Every case needs at least one argument, because front() labels the failures.
    ASSERT_FALSE(cli) << c.args.front();
    EXPECT_EQ(cli.error(), c.message) << c.args.front();
  }
}

// The path is kept as typed, whatever the case of its extension. "..png" passes because its last
// dot is not its first character: the stem is "." and the extension ".png".
TEST(CommandLine, ScreenshotExtensionIsPngInAnyCase) {
  for (const char* file : {"shot.png", "shot.PNG", "a/b/shot.Png", "..png", "a.b.png", "/tmp/x.png"}) {
    const auto cli = parse({"--screenshot", "game", file});
    ASSERT_TRUE(cli) << file;
    EXPECT_EQ(cli->screenshot->file, std::filesystem::path(file));
  }
}

// The syntax is one optional plus sign and then ASCII digits, with no spaces and both limits
// included. Leading zeros are allowed, so "0005" gives 5. The two longest numbers do not fit in 32
// and 64 bits, and must be refused rather than wrapped.
TEST(CommandLine, SoakMinutesInExactlyTheDecimalSyntax) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> minutes;  // none: refused
  };
  const Case cases[] = {
      {"1", 1},       {"1440", 1440}, {"+5", 5},     {"0005", 5},  {"0", {}},       {"1441", {}},
      {"-5", {}},     {" 5", {}},     {"5 ", {}},    {"+", {}},    {"", {}},        {"++5", {}},
      {"5.0", {}},    {"0x10", {}},   {"1e2", {}},   {"4294967296", {}},            {"99999999999999999999", {}},
      {"\xd9\xa5", {}},  // ARABIC-INDIC DIGIT FIVE
  };
  for (const auto& c : cases) {
    const auto cli = parse({"--soak", c.text});
    if (c.minutes) {
      ASSERT_TRUE(cli) << c.text;
      EXPECT_EQ(cli->options.soak_minutes, *c.minutes) << c.text;
    } else {
      ASSERT_FALSE(cli) << c.text;
      EXPECT_EQ(cli.error(), kSoakMessage) << c.text;
    }
  }
}

TEST(CommandLine, UiScaleInTheUsualFloatSyntaxFromOneToTwo) {
  struct Case {
    const char* text;
    std::optional<float> scale;
  };
  const Case cases[] = {
      {"1", 1.0f},   {"2", 2.0f},    {"1.0", 1.0f},   {"2.0", 2.0f},    {"1e0", 1.0f},    {"+1.25", 1.25f},
      {"1.", 1.0f},  {".15e1", 1.5f}, {"15E-1", 1.5f}, {"0.2e+1", 2.0f}, {"2.0000001", 2.0f},  // reads as 2 in 32 bits
      {"0.99", {}},  {"2.01", {}},   {"-1.5", {}},    {"NaN", {}},      {"nan", {}},      {"inf", {}},
      {"-inf", {}},  {"infinity", {}}, {"0x1p0", {}}, {" 1.5", {}},     {"1.5 ", {}},     {"1,5", {}},
      {"", {}},      {".", {}},      {"e1", {}},      {"1e", {}},       {"1e+", {}},      {"1.5f", {}},
      {"1e999", {}}, {"1e-999", {}}, {"--1", {}},
  };
  for (const auto& c : cases) {
    const auto cli = parse({"--ui-scale", c.text});
    if (c.scale) {
      ASSERT_TRUE(cli) << c.text;
      EXPECT_EQ(cli->options.ui_scale, *c.scale) << c.text;
    } else {
      ASSERT_FALSE(cli) << c.text;
      EXPECT_EQ(cli.error(), kScaleMessage) << c.text;
    }
  }
}

// Width runs from 960 to 7680 and height from 540 to 4320, each checked on its own with the limits
// included. The separator may be a small or capital x, and each number may carry a plus sign.
TEST(CommandLine, WindowSizesWithinBothBounds) {
  struct Case {
    const char* text;
    std::optional<WindowSize> size;
  };
  const Case cases[] = {
      {"960x540", WindowSize{960, 540}},
      {"7680x4320", WindowSize{7680, 4320}},
      {"1280X720", WindowSize{1280, 720}},
      {"+1280x+720", WindowSize{1280, 720}},
      {"959x540", {}},
      {"960x539", {}},
      {"7681x4320", {}},
      {"7680x4321", {}},
      {"1280x720x2", {}},
      {"1280 x 720", {}},
      {"1280x", {}},
      {"x720", {}},
      {"1280*720", {}},
      {"1280", {}},
      {"-1280x720", {}},
      {"4294968576x720", {}},  // wraps to 1280 in 32 bits
  };
  for (const auto& c : cases) {
    // Two empty optionals compare equal, so this line covers refused sizes too. The same text then
    // goes through the option, which must agree with the direct call.
    EXPECT_EQ(parse_window_size(c.text), c.size) << c.text;
    const auto cli = parse({"--window", c.text});
    if (c.size) {
      ASSERT_TRUE(cli) << c.text;
      EXPECT_EQ(cli->window, *c.size) << c.text;
    } else {
      ASSERT_FALSE(cli) << c.text;
      EXPECT_EQ(cli.error(), kWindowMessage) << c.text;
    }
  }
}

TEST(CommandLine, InvalidUtf8) {
  // Not an option even when the valid part looks like one; shown with U+FFFD.
  const auto unknown_arg = parse({"--help\xff"});
  ASSERT_FALSE(unknown_arg);
  // The byte 0xff never occurs in UTF-8. It is replaced by one U+FFFD, whose encoding is the three
  // bytes expected here.
  EXPECT_EQ(unknown_arg.error(), unknown("--help\xef\xbf\xbd"));

  // Paths need not be Unicode.
  const auto dir = parse({"--data-dir", "/tmp/caf\xe9"});
  ASSERT_TRUE(dir);
  // native() returns the path as stored, so this shows that the lone 0xe9 came through unchanged.
  // Comparing it with a narrow string needs a platform whose paths are made of char.
  EXPECT_EQ(dir->data_dir->native(), "/tmp/caf\xe9");
  // The hex escape ends at the dot. A letter from a to f in that place would be read as part of
  // the byte.
  const auto shot = parse({"--screenshot", "game", "caf\xe9.png"});
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->screenshot->file.native(), "caf\xe9.png");

  // Values that must be text are refused.
  EXPECT_EQ(parse({"--theme", "dark\xc0"}).error(), kThemeMessage);
  EXPECT_EQ(parse({"--screenshot", "game\x80", "x.png"}).error(), kScreenMessage);
  EXPECT_EQ(parse({"--soak", "5\xff"}).error(), kSoakMessage);
}

// The table must follow the order of the enum and hold one name per screen, since the loop indexes
// it up to kScreenCount. A new screen needs its name added at the same position.
TEST(ScreenId, NamesMatchExactlyAndInIdOrder) {
  const char* names[] = {"wizard",    "main_menu", "library",    "pre_start", "game",     "results",
                         "exercises", "tuner",     "range_test", "progress",  "settings", "profiles"};
  for (std::size_t i = 0; i < kScreenCount; ++i) {
    const auto id = screen_id_from_name(names[i]);
    ASSERT_TRUE(id) << names[i];
    EXPECT_EQ(static_cast<std::size_t>(*id), i);
    EXPECT_EQ(screen_name(*id), names[i]);
  }
  // Near misses stay unknown: a capital, a hyphen for the underscore, a trailing space, nothing at
  // all, and a missing underscore.
  for (const char* other : {"Wizard", "main-menu", "game ", "", "prestart"}) {
    EXPECT_FALSE(screen_id_from_name(other)) << other;
  }
}

// The command line names screens and themes in its own words; the App takes them by the same
// words, so a name accepted here always opens the screen (and sets the theme) of that name.
TEST(CommandLine, ScreensAndThemesMapOntoTheAppsOfTheSameName) {
  // The two enums are matched by position below, so a differing count stops the test before the
  // loop casts an index that one of them lacks.
  ASSERT_EQ(kCliScreenCount, kScreenCount);
  for (std::size_t i = 0; i < kCliScreenCount; ++i) {
    const auto screen = static_cast<CliScreen>(i);
    EXPECT_EQ(screen_name(screen_of(screen)), cli_name(screen)) << i;
    EXPECT_EQ(static_cast<std::size_t>(screen_of(screen)), i) << cli_name(screen);
  }
  for (const CliTheme theme : {CliTheme::Dark, CliTheme::Light, CliTheme::HighContrast}) {
    EXPECT_EQ(code(theme_of(theme)), cli_name(theme));
  }
  const auto cli = parse({"--theme", "light", "--ui-scale", "1.25", "--sync-test", "--screenshot", "tuner", "t.png"});
  ASSERT_TRUE(cli) << cli.error();
  // Starts from the defaults and changes just the three options given, so comparing whole structs
  // also catches a field that was set by mistake. The screenshot is converted separately, into its
  // own target.
  RunConfig want;
  want.sync_test = true;
  want.theme = Theme::Light;
  want.ui_scale = 1.25F;
  EXPECT_EQ(run_config_of(cli->options), want);
  EXPECT_EQ(screenshot_target_of(*cli->screenshot), (ScreenshotTarget{ScreenId::Tuner, "t.png"}));
}

// The last option's line must be the very end of the text, so a line feed after it would fail the
// second check.
TEST(CommandLine, UsageTextEndsWithoutLineFeed) {
  EXPECT_TRUE(kUsage.starts_with("Usage: tarlumen [OPTIONS]\n\nOptions:\n"));
  EXPECT_TRUE(kUsage.ends_with("  -h, --help                  print this help"));
}

// The code is set through the copy and read through the original, so a cell that copied its value
// instead of sharing it would still read 0.
TEST(ExitCodeCell, CopiesShareOneByte) {
  ExitCodeCell cell;
  ExitCodeCell copy = cell;
  EXPECT_EQ(cell.get(), 0);
  copy.set(1);
  EXPECT_EQ(cell.get(), 1);
}

}  // namespace
}  // namespace tarlumen::app::platform
