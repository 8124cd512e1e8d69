// The command line's plain data onto the App's own types (app/run_config.hpp).
#pragma once

#include "app/run_config.hpp"
#include "platform/cli.hpp"

namespace tarlumen::app {

ScreenId screen_of(platform::CliScreen screen);
Theme theme_of(platform::CliTheme theme);
RunConfig run_config_of(const platform::RunOptions& options);
ScreenshotTarget screenshot_target_of(const platform::ScreenshotRequest& request);

}  // namespace tarlumen::app
