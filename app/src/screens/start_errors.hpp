// The texts of a start that failed, shared by every screen that starts an attempt or builds an
// exercise: the song's pre-start, the exercises screen, the home screen's quick start.
#pragma once

#include <string_view>

#include "game/start_failure.hpp"
#include "tarlumen/core/exercise.hpp"
#include "theme/texts.hpp"

namespace tarlumen::app::screens {

// The text of a failed start: the source, the stream, no audio.
Text start_error_text(app::game::StartFailure error);

// The warning of an exercise that cannot be built from its parameters and the voice range.
Text exercise_error_text(const core::ExerciseError& error);

}  // namespace tarlumen::app::screens
