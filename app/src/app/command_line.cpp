// The command line's screens and themes onto the App's; the names on both sides are the same
// words (the command-line test holds them together).
#include "app/command_line.hpp"

namespace tarlumen::app {

// The switch has no default, so a compiler that checks enum switches can point out a newly added
// screen. The return after it catches values that match no enumerator.
ScreenId screen_of(platform::CliScreen screen) {
  switch (screen) {
    case platform::CliScreen::Wizard: return ScreenId::Wizard;
    case platform::CliScreen::MainMenu: return ScreenId::MainMenu;
    case platform::CliScreen::Library: return ScreenId::Library;
    case platform::CliScreen::PreStart: return ScreenId::PreStart;
    case platform::CliScreen::Game: return ScreenId::Game;
    case platform::CliScreen::Results: return ScreenId::Results;
    case platform::CliScreen::Exercises: return ScreenId::Exercises;
    case platform::CliScreen::Tuner: return ScreenId::Tuner;
    case platform::CliScreen::RangeTest: return ScreenId::RangeTest;
    case platform::CliScreen::Progress: return ScreenId::Progress;
    case platform::CliScreen::Settings: return ScreenId::Settings;
    case platform::CliScreen::Profiles: return ScreenId::Profiles;
  }
  return ScreenId::MainMenu;
}

// Follows the same pattern as screen_of(), with Dark for a value that matches no enumerator.
Theme theme_of(platform::CliTheme theme) {
  switch (theme) {
    case platform::CliTheme::Dark: return Theme::Dark;
    case platform::CliTheme::Light: return Theme::Light;
    case platform::CliTheme::HighContrast: return Theme::HighContrast;
  }
  return Theme::Dark;
}

RunConfig run_config_of(const platform::RunOptions& options) {
  RunConfig out;
  out.perf = options.perf;
  out.soak_minutes = options.soak_minutes;
  out.sync_test = options.sync_test;
  out.exit_after_first_frame = options.exit_after_first_frame;
  // Assigned only when a theme was given; otherwise RunConfig's own initial value stays in place.
  if (options.theme) out.theme = theme_of(*options.theme);
  // Copied even when empty, because create_app() reads an empty scale as a sign to use the saved
  // setting.
  out.ui_scale = options.ui_scale;
  return out;
}

// Only the screen and the file are carried over, with the screen going through the same mapping as
// above.
ScreenshotTarget screenshot_target_of(const platform::ScreenshotRequest& request) {
  return ScreenshotTarget{screen_of(request.screen), request.file};
}

}  // namespace tarlumen::app
