// The game screen's synthetic session: the soak run's, so both tool modes play the same attempt.
#include "screenshot/screenshot.hpp"

#include "app/synthetic_session.hpp"

namespace tarlumen::app::screenshot {

std::expected<Clock::duration, std::string> load_game_session(App& app) { return load_synthetic_session(app); }

}  // namespace tarlumen::app::screenshot
