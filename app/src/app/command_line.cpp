// The command line's screens and themes onto the App's; the names on both sides are the same
// words (the command-line test holds them together).
#include "app/command_line.hpp"

namespace tarlumen::app {

ScreenId screen_of(CliScreen screen) {
  switch (screen) {
    case CliScreen::Wizard: return ScreenId::Wizard;
    case CliScreen::MainMenu: return ScreenId::MainMenu;
    case CliScreen::Library: return ScreenId::Library;
    case CliScreen::PreStart: return ScreenId::PreStart;
    case CliScreen::Game: return ScreenId::Game;
    case CliScreen::Results: return ScreenId::Results;
    case CliScreen::Exercises: return ScreenId::Exercises;
    case CliScreen::Tuner: return ScreenId::Tuner;
    case CliScreen::RangeTest: return ScreenId::RangeTest;
    case CliScreen::Progress: return ScreenId::Progress;
    case CliScreen::Settings: return ScreenId::Settings;
    case CliScreen::Profiles: return ScreenId::Profiles;
  }
  return ScreenId::MainMenu;
}

Theme theme_of(CliTheme theme) {
  switch (theme) {
    case CliTheme::Dark: return Theme::Dark;
    case CliTheme::Light: return Theme::Light;
    case CliTheme::HighContrast: return Theme::HighContrast;
  }
  return Theme::Dark;
}

RunConfig run_config_of(const RunOptions& options) {
  RunConfig out;
  out.perf = options.perf;
  out.soak_minutes = options.soak_minutes;
  out.sync_test = options.sync_test;
  out.exit_after_first_frame = options.exit_after_first_frame;
  if (options.theme) out.theme = theme_of(*options.theme);
  out.ui_scale = options.ui_scale;
  return out;
}

ScreenshotTarget screenshot_target_of(const ScreenshotRequest& request) {
  return ScreenshotTarget{screen_of(request.screen), request.file};
}

}  // namespace tarlumen::app
