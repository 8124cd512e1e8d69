// The daily streak: a day counts once ten minutes were practised on it; one missed day per
// Monday-based week (the week of the missed day) is forgiven by a freeze. Pure; days are
// local-date day numbers given by the caller, the rules never read a clock.
#pragma once

#include <cstdint>

#include "tarlumen/storage/profiles.hpp"

namespace tarlumen::goals {

using storage::StreakState;

// Practice seconds that make a day count.
inline constexpr double kStreakDaySeconds = 600.0;

// Weeks start on Monday: ⌊(day + 3) / 7⌋ with floor division, so day 0 (a Thursday) is in
// week 0 and day −4 (the Sunday before) in week −1.
std::int32_t week_of_day(std::int32_t day);

struct StreakUpdate {
  StreakState state;
  bool day_counted_now = false;  // this practice made today count
  bool freeze_used = false;      // this update spent the week's freeze
  friend bool operator==(const StreakUpdate&, const StreakUpdate&) = default;
};

// `practice_s` is today's total after the attempt; not finite or under 600 s changes nothing.
StreakUpdate update_streak(const StreakState& state, std::int32_t today, double practice_s);

// The streak that counts today: 0 when the next counted day would restart it anyway.
std::uint32_t streak_alive_days(const StreakState& state, std::int32_t today);

}  // namespace tarlumen::goals
