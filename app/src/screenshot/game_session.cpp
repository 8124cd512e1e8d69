// The game screen's synthetic session. The soak run owns the session it plays
// (soak::load_session); until that module is part of the program, the screenshot mode has no
// session to show and says so.
#include "app/app.hpp"
#include "screenshot/screenshot.hpp"

namespace tarlumen::app::screenshot {

std::expected<Clock::duration, std::string> load_game_session(App& app) {
  (void)app;
  return std::unexpected(std::string("cannot start the exercise"));
}

}  // namespace tarlumen::app::screenshot
