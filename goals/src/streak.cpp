// The streak rules. Day differences are taken in 64 bits and saturated, so day numbers at the
// ends of the 32-bit range neither overflow nor wrap into a small gap.
#include "tarlumen/goals/streak.hpp"

#include <cmath>
#include <limits>

#include "tarlumen/core/numeric.hpp"

namespace tarlumen::goals {

namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// today − last_day, in the 32-bit range.
std::int32_t gap(std::int32_t today, std::int32_t last_day) {
  return sat_int<std::int32_t>(static_cast<std::int64_t>(today) - last_day);
}

// The week of yesterday: the day a two-day gap missed.
std::int32_t missed_day_week(std::int32_t today) {
  return static_cast<std::int32_t>(floor_div(static_cast<std::int64_t>(today) + 2, 7));
}

}  // namespace

std::int32_t week_of_day(std::int32_t day) {
  return static_cast<std::int32_t>(floor_div(static_cast<std::int64_t>(day) + 3, 7));
}

StreakUpdate update_streak(const StreakState& state, std::int32_t today, double practice_s) {
  StreakUpdate update{state, false, false};
  if (!std::isfinite(practice_s) || practice_s < kStreakDaySeconds) return update;
  StreakState& next = update.state;
  if (!state.last_day) {
    next.days = 1;
  } else {
    const std::int32_t g = gap(today, *state.last_day);
    if (g <= 0) return update;  // already counted today, or the clock went back
    if (g == 1) {
      next.days = sat_add(state.days, std::uint32_t{1});
    } else if (g == 2) {
      const std::int32_t week = missed_day_week(today);
      if (state.freeze_week == week) {
        next.days = 1;  // this week's freeze is already spent
      } else {
        next.days = sat_add(state.days, std::uint32_t{1});
        next.freeze_week = week;
        update.freeze_used = true;
      }
    } else {
      next.days = 1;
    }
  }
  next.last_day = today;
  update.day_counted_now = true;
  return update;
}

std::uint32_t streak_alive_days(const StreakState& state, std::int32_t today) {
  if (!state.last_day) return 0;
  const std::int32_t g = gap(today, *state.last_day);
  if (g < 2) return state.days;
  if (g == 2) return state.freeze_week == missed_day_week(today) ? 0 : state.days;
  return 0;
}

}  // namespace tarlumen::goals
