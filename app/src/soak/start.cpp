// The soak run as the App's tool mode: its start function and its two entries.
#include "app/tool_mode.hpp"
#include "soak/soak.hpp"

namespace tarlumen::app {

std::unique_ptr<ToolMode> start_soak_mode(std::uint32_t minutes, ExitCodeCell exit_code,
                                          std::chrono::steady_clock::time_point now) {
  return std::make_unique<soak::SoakRun>(soak::SoakRun::create(minutes, std::move(exit_code), now));
}

namespace soak {

ToolStep SoakRun::frame(Navigation nav, App& app, Clock::time_point now, bool hidden) {
  return tick(nav, app, now, hidden);
}

void SoakRun::window_closing(App& app) {
  if (!finished()) finish(app, "window closed before the run ended");
}

}  // namespace soak
}  // namespace tarlumen::app
