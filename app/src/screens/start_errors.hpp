// The warning of an exercise that cannot be built, shared by the exercises screen and the home
// screen's quick start.
#pragma once

#include "tarlumen/core/exercise.hpp"
#include "theme/texts.hpp"

namespace tarlumen::app::screens {

// The warning of an exercise that cannot be built from its parameters and the voice range.
Text exercise_error_text(const core::ExerciseError& error);

}  // namespace tarlumen::app::screens
