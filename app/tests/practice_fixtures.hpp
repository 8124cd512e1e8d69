// Shared set-up of the practice screens' tests: an active profile with an optional range, and
// pitch frames at k/100 s.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarlumen/app_testing/screen_harness.hpp"
#include "tarlumen/pitch/analyzer.hpp"
#include "tarlumen/storage/storage.hpp"

namespace tarlumen::app::testing {

// Creates "Anna" as the active profile, with `range` recorded when given.
inline void add_active_profile(storage::Storage& storage, std::optional<storage::NoteRange> range = std::nullopt) {
  auto profile = storage.create_profile("Anna", 1'600'000'000);
  ASSERT_TRUE(profile.has_value());
  if (range) {
    ASSERT_TRUE(storage.record_range(profile->id, range->low, range->high, 1'600'000'100).has_value());
  }
  ASSERT_TRUE(storage.set_app_state("active_profile_id", std::to_string(profile->id)).has_value());
}

// Voiced frames of `hz` at k/100 s for k in [from, to].
inline std::vector<pitch::PitchFrame> held_frames(float hz, int from, int to) {
  std::vector<pitch::PitchFrame> out;
  for (int k = from; k <= to; ++k) out.push_back({hz, k / 100.0, 0.9F, -20.0F});
  return out;
}

}  // namespace tarlumen::app::testing
