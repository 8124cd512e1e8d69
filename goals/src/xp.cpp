// XP per attempt and the level curve. The level costs are summed once into a table of level
// starts, so a lookup is one binary search.
#include "tarlumen/goals/xp.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "tarlumen/core/numeric.hpp"

namespace tarlumen::goals {

std::uint32_t xp_for_attempt(const scoring::SessionResult& result, bool is_exercise) {
  const double s = static_cast<double>(std::min<std::uint32_t>(result.score, 10000));
  if (is_exercise) return sat_round<std::uint32_t>(s / 200.0);
  double m = std::isnan(result.multiplier) ? 1.0 : static_cast<double>(result.multiplier);
  m = std::clamp(m, 1.0, 2.0);
  return sat_round<std::uint32_t>(s / 100.0 * m);
}

std::uint64_t xp_for_level(std::uint32_t level) {
  return sat_round<std::uint64_t>(100.0 * std::pow(static_cast<double>(level), 1.5));
}

LevelProgress level_for_xp(std::uint64_t xp_total) {
  // starts[i]: the total XP at which level i + 1 begins (starts[0] = 0 for level 1).
  static const std::array<std::uint64_t, kMaxLevel> starts = [] {
    std::array<std::uint64_t, kMaxLevel> table{};
    for (std::uint32_t level = 1; level < kMaxLevel; ++level) {
      table[level] = sat_add(table[level - 1], xp_for_level(level));
    }
    return table;
  }();
  const auto after = std::upper_bound(starts.begin(), starts.end(), xp_total);
  const auto level = static_cast<std::uint32_t>(after - starts.begin());  // at least 1: starts[0] is 0
  return {level, xp_total - starts[level - 1], xp_for_level(level)};
}

}  // namespace tarlumen::goals
