// The texts of a start that failed, shared by every screen that starts an attempt or builds an
// exercise: the song's pre-start, the exercises screen, the home screen's quick start.
#pragma once

#include <string_view>

#include "tarlumen/core/exercise.hpp"
#include "theme/texts.hpp"

namespace tarlumen::app::screens {

// The start's failure when the App's audio service cannot play an attempt.
inline constexpr std::string_view kAudioNotRunning = "audio is not running";

// The toast of a failed start: the source, the stream, no audio, anything else.
Text start_error_text(std::string_view error);

// The warning of an exercise that cannot be built from its parameters and the voice range.
Text exercise_error_text(const core::ExerciseError& error);

}  // namespace tarlumen::app::screens
