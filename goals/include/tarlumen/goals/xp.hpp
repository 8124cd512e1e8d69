// XP earned by an attempt and the level curve it feeds. The level is never stored: it follows
// from the profile's XP total.
#pragma once

#include <cstdint>

#include "tarlumen/scoring/result.hpp"

namespace tarlumen::goals {

inline constexpr std::uint32_t kMaxLevel = 1000;

// Song: round(min(score, 10000) / 100 × multiplier clamped to 1..2, NaN as 1), at most 200.
// Exercise: round(min(score, 10000) / 200), at most 50. Halves away from zero.
std::uint32_t xp_for_attempt(const scoring::SessionResult& result, bool is_exercise);

// What advancing from `level` to the next takes: round(100 × level^1.5), saturating.
std::uint64_t xp_for_level(std::uint32_t level);

struct LevelProgress {
  std::uint32_t level = 1;         // 1 .. 1000
  std::uint64_t xp_in_level = 0;   // XP past the level's start; may exceed the cost at level 1000
  std::uint64_t xp_for_next = 0;   // xp_for_level(level)
  friend bool operator==(const LevelProgress&, const LevelProgress&) = default;
};

// Level 1 at 0 XP; each level's cost is paid from the total in turn, up to level 1000.
LevelProgress level_for_xp(std::uint64_t xp_total);

}  // namespace tarlumen::goals
