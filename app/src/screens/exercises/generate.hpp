// The exercise the screen shows, generated once per set of parameters and range.
#pragma once

#include <expected>
#include <optional>

#include "tarlumen/core/exercise.hpp"
#include "tarlumen/storage/profiles.hpp"

namespace tarlumen::app::screens::exercises {

struct Generated {
  std::expected<core::ExerciseSong, core::ExerciseError> result;
  core::ExerciseParams params;
  storage::NoteRange range;
};

// Every field equal, kinds by the kind rule (scales only with the same mode).
bool same_params(const core::ExerciseParams& a, const core::ExerciseParams& b);

// Empties the cache without a range; otherwise generates unless the cache was built from the
// same parameters and range. True when the generator ran.
bool generate(std::optional<Generated>& generated, const core::ExerciseParams& params,
              std::optional<storage::NoteRange> range);

}  // namespace tarlumen::app::screens::exercises
