// Starting a generated exercise: remember its parameters in the App, build the singing
// attempt, load its cue audio and hand the prepared attempt to the game screen.
#pragma once

#include <string_view>

#include "app/navigation.hpp"
#include "tarlumen/core/exercise.hpp"
#include "tarlumen/core/song.hpp"

namespace tarlumen::app {
class App;
}

namespace tarlumen::app::screens::exercises {

inline constexpr const char* kLogTarget = "tarlumen_app::screens::exercises";

// The factory parameters of a kind: 80 BPM, 5 s, 4 repetitions, a shift every 2, tonic Auto.
core::ExerciseParams default_params(core::ExerciseKind kind);
// The App's remembered parameters for the kind, else the factory ones.
core::ExerciseParams remembered_params(const App& app, core::ExerciseKind kind);
// Overwrites the entry of the same kind, or appends one.
void remember_params(App& app, const core::ExerciseParams& params);

// The octave rule of an attempt: the setting when set, else only hard requires the octave.
bool ignore_octave_for(std::optional<bool> setting, core::Difficulty difficulty);

// `source` is logged: "exercises" or "quick_start". Open game on success, else none.
Navigation start_exercise(App& app, const core::ExerciseSong& exercise, const core::ExerciseParams& params,
                          core::Difficulty difficulty, std::string_view source);

}  // namespace tarlumen::app::screens::exercises
