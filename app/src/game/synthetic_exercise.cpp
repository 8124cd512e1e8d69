// The tool modes' synthetic exercise: fixed parameters, the saved range or a fallback range.
#include "game/synthetic_exercise.hpp"

#include <cstdint>
#include <utility>

namespace tarlumen::app::game {
namespace {

constexpr std::uint8_t kFallbackLow = 48;
constexpr std::uint8_t kFallbackHigh = 67;

// These values never change, so the note range passed to the generator is the one input that
// differs between calls of synthetic_exercise.
core::ExerciseParams synthetic_params() {
  core::ExerciseParams params;
  params.tempo_bpm = 80.0;
  params.hold_s = 5.0;
  params.repetitions = 12;
  params.shift_every = 2;
  params.kind = core::ExerciseKind::scale(core::ScaleMode::Major);
  params.tonic = std::nullopt;
  return params;
}

}  // namespace

std::optional<core::ExerciseSong> synthetic_exercise(const std::optional<storage::NoteRange>& range) {
  const core::ExerciseParams params = synthetic_params();
  if (range) {
    // A saved range for which the generator yields nothing falls through to the fallback range
    // below, so the caller gets none only when that fails as well.
    if (auto song = core::generate_exercise(params, range->low, range->high)) return std::move(*song);
  }
  if (auto song = core::generate_exercise(params, kFallbackLow, kFallbackHigh)) return std::move(*song);
  return std::nullopt;
}

}  // namespace tarlumen::app::game
