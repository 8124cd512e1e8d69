// The synthetic exercise that the tool modes sing: the soak run plays it session after session
// and the screenshot's synthetic results judge it. One builder, so both show the same attempt.
#pragma once

#include <optional>

#include "tarlumen/core/exercise.hpp"
#include "tarlumen/storage/profiles.hpp"

namespace tarlumen::app::game {

// A twelve-repetition major scale at 80 BPM over the singer's saved range, or over G2..G4
// without one (or when the saved range cannot hold it).
std::optional<core::ExerciseSong> synthetic_exercise(const std::optional<storage::NoteRange>& range);

}  // namespace tarlumen::app::game
