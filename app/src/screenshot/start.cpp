// The screenshot mode as the App's tool mode: its start function and its two entries. It looks
// at drawn frames only; a hidden frame passes its navigation through.
#include "app/tool_mode.hpp"
#include "screenshot/screenshot.hpp"

namespace tarlumen::app {

std::unique_ptr<ToolMode> start_screenshot_mode(const ScreenshotTarget& target, ExitCodeCell exit_code,
                                                std::chrono::steady_clock::time_point now) {
  return std::make_unique<screenshot::ScreenshotRun>(target.screen, target.file, std::move(exit_code), now);
}

namespace screenshot {

ToolStep ScreenshotRun::frame(Navigation nav, App& app, Clock::time_point now, bool hidden) {
  if (hidden) return nav;
  return tick(nav, app, now);
}

void ScreenshotRun::window_closing(App& app) {
  if (!done()) fail(app, "window closed before the picture was saved");
}

}  // namespace screenshot
}  // namespace tarlumen::app
