// A tool mode drives the App for a whole run in place of a user: the unattended soak run, the
// screenshot mode. The App owns this interface and when it is called: once per frame after the
// screen, where the mode sees the frame's navigation and may replace it, and once when the
// window closes. The modes plug in through their own start functions, declared here and
// defined beside each mode, as the screens plug in through create_screen.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <variant>

#include "app/exit_code.hpp"
#include "app/navigation.hpp"
#include "app/run_config.hpp"

namespace tarlumen::app {

class App;

// A screen built by a tool mode itself, for the App to open on top of the current one.
struct PreparedScreen {
  ScreenId id = ScreenId::MainMenu;
  std::unique_ptr<Screen> screen;
};
// What a mode makes of a frame: the navigation to carry out, or a screen to open.
using ToolStep = std::variant<Navigation, PreparedScreen>;

class ToolMode {
 public:
  virtual ~ToolMode() = default;
  // One frame, drawn or `hidden` (minimized or covered): `nav` is the frame's request, which
  // passes through unless the mode replaces it.
  virtual ToolStep frame(Navigation nav, App& app, std::chrono::steady_clock::time_point now, bool hidden) = 0;
  // The window is closing: a mode that has not come to its end ends here.
  virtual void window_closing(App& app) = 0;
};

// The soak run of `minutes` (soak/); it sets the exit code to 1 at once.
std::unique_ptr<ToolMode> start_soak_mode(std::uint32_t minutes, ExitCodeCell exit_code,
                                          std::chrono::steady_clock::time_point now);
// The screenshot of `target` (screenshot/); it sets the exit code to 1 at once.
std::unique_ptr<ToolMode> start_screenshot_mode(const ScreenshotTarget& target, ExitCodeCell exit_code,
                                                std::chrono::steady_clock::time_point now);

}  // namespace tarlumen::app
