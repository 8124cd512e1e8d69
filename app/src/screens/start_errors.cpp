#include "screens/start_errors.hpp"

namespace tarlumen::app::screens {

Text start_error_text(app::game::StartFailure error) {
  switch (error) {
    case app::game::StartFailure::SourceFailed: return Text::could_not_play_audio_file;
    case app::game::StartFailure::StreamFailed: return Text::audio_unavailable;
    case app::game::StartFailure::AudioNotRunning: return Text::audio_not_running_check_devices;
  }
  return Text::could_not_start_attempt_audio;
}

Text exercise_error_text(const core::ExerciseError& error) {
  switch (error.kind) {
    case core::ExerciseError::Kind::ParameterOutOfRange: return Text::value_not_allowed;
    case core::ExerciseError::Kind::RangeTooNarrow: return Text::range_too_narrow_for_exercise;
    case core::ExerciseError::Kind::TonicOutOfRange: return Text::tonic_outside_range;
    case core::ExerciseError::Kind::Song: return Text::internal_error;
  }
  return Text::internal_error;
}

}  // namespace tarlumen::app::screens
