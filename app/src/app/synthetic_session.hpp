// The tool modes' synthetic session: a twelve-repetition major scale over the singer's saved
// range. The soak run plays it round after round; the screenshot mode pictures the game
// screen on it.
#pragma once

#include <chrono>
#include <expected>
#include <string>

namespace tarlumen::app {

class App;

// Prepares the next synthetic session (over game::synthetic_exercise) in the App's
// prepared-session slot; its time limit, or the reason the run cannot go on.
std::expected<std::chrono::steady_clock::duration, std::string> load_synthetic_session(App& app);

}  // namespace tarlumen::app
