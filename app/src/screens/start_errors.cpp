/*
 * Picks the warning text for an exercise that could not be built, from the kind of the error
 * alone.
 */
#include "screens/start_errors.hpp"

namespace tarlumen::app::screens {

Text exercise_error_text(const core::ExerciseError& error) {
  switch (error.kind) {
    case core::ExerciseError::Kind::ParameterOutOfRange: return Text::value_not_allowed;
    case core::ExerciseError::Kind::RangeTooNarrow: return Text::range_too_narrow_for_exercise;
    case core::ExerciseError::Kind::TonicOutOfRange: return Text::tonic_outside_range;
    case core::ExerciseError::Kind::Song: return Text::internal_error;
  }
  // Reached only by a value outside the listed kinds.
  return Text::internal_error;
}

}  // namespace tarlumen::app::screens
