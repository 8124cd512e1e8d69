/*
 * Keeps the last generated exercise, or the error it ended in, and runs the generator again only
 * when its inputs differ.
 */
#include "screens/exercises/generate.hpp"

#include "screens/exercises/start.hpp"
#include "tarlumen/core/log.hpp"

namespace tarlumen::app::screens::exercises {

// A parameter missing from this comparison would leave the old exercise in place when it changes.
bool same_params(const core::ExerciseParams& a, const core::ExerciseParams& b) {
  return a.kind == b.kind && a.tonic == b.tonic && a.tempo_bpm == b.tempo_bpm && a.hold_s == b.hold_s &&
         a.repetitions == b.repetitions && a.shift_every == b.shift_every;
}

bool generate(std::optional<Generated>& generated, const core::ExerciseParams& params,
              std::optional<storage::NoteRange> range) {
  if (!range) {
    generated.reset();
    return false;
  }
  // A cached error counts as a hit too, so impossible parameters are tried and logged once, not on
  // every frame.
  if (generated && same_params(generated->params, params) && generated->range == *range) return false;
  auto result = core::generate_exercise(params, range->low, range->high);
  if (!result) {
    log::debug(kLogTarget, "exercise cannot be generated",
               {{"code", params.kind.code()}, {"error", result.error().message()}});
  }
  generated.emplace(Generated{std::move(result), params, *range});
  return true;
}

}  // namespace tarlumen::app::screens::exercises
