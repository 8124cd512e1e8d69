// The daily streak: when a day counts, the weekly freeze and the streak shown today.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "tarlumen/goals/streak.hpp"

namespace tarlumen::goals {
namespace {

// 2025-03-03 is a Monday.
constexpr std::int32_t kMonday = 20150;
// With Monday as the last counted day, practice on this day leaves a gap of 2 with Tuesday missed,
// and Tuesday lies in the same week.
constexpr std::int32_t kWednesday = kMonday + 2;
// Needs the explicit finite check in update_streak: NaN < 600 is false, so the comparison alone
// would let the day count.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Leaving out `freeze` means no freeze has been spent; an empty optional never equals a week
// number.
StreakState streak(std::uint32_t days, std::optional<std::int32_t> last, std::optional<std::int32_t> freeze = {}) {
  return {days, last, freeze};
}

TEST(Streak, WeeksStartOnMondayWithFloorDivision) {
  EXPECT_EQ(week_of_day(0), 0);    // 1970-01-01, a Thursday
  EXPECT_EQ(week_of_day(-3), 0);   // Monday 1969-12-29
  EXPECT_EQ(week_of_day(-4), -1);  // the Sunday before
  EXPECT_EQ(week_of_day(4), 1);    // Monday 1970-01-05
  EXPECT_EQ(week_of_day(kMonday), week_of_day(kMonday + 6));
  EXPECT_EQ(week_of_day(kMonday - 1), week_of_day(kMonday) - 1);
  // The minimum plus 3 is -2147483645, and dividing by 7 gives about -306783377.9, which floors to
  // -306783378; truncation would end in 377.
  EXPECT_EQ(week_of_day(std::numeric_limits<std::int32_t>::min()), -306783378);
  // Adding 3 to the maximum exceeds 32 bits, so this holds only because the sum is taken in 64
  // bits.
  EXPECT_EQ(week_of_day(std::numeric_limits<std::int32_t>::max()), 306783378);
}

TEST(Streak, Update) {
  const std::int32_t this_week = week_of_day(kWednesday);
  struct Case {
    StreakState before;
    std::int32_t today;
    double seconds;
    StreakUpdate after;
    const char* why;
  };
  // Two rows are easy to misread. With Sunday missed and Monday practised, the week charged is
  // this_week - 1, so the freeze already recorded for this_week does not block it, and the stored
  // week moves back by one. In the last row the true gap is 4294967295; wrapped to 32 bits it
  // would be -1 and pass for a clock gone back, while saturated it is a long gap and restarts at
  // 1.
  const Case cases[] = {
      {streak(5, kMonday), kMonday + 1, 599.999, {streak(5, kMonday), false, false}, "just under ten minutes"},
      {streak(5, kMonday), kMonday + 1, kNaN, {streak(5, kMonday), false, false}, "not a number"},
      {streak(0, std::nullopt), kMonday, 600.0, {streak(1, kMonday), true, false}, "the first counted day"},
      {streak(5, kMonday), kMonday, 1200.0, {streak(5, kMonday), false, false}, "the same day again"},
      {streak(5, kMonday), kMonday - 3, 900.0, {streak(5, kMonday), false, false}, "the clock went back"},
      {streak(5, kMonday), kMonday + 1, 600.0, {streak(6, kMonday + 1), true, false}, "the next day"},
      {streak(5, kMonday), kWednesday, 600.0, {streak(6, kWednesday, this_week), true, true},
       "one missed day spends the freeze of its week"},
      {streak(6, kWednesday, this_week), kWednesday + 2, 600.0, {streak(1, kWednesday + 2, this_week), true, false},
       "a second missed day in that week restarts"},
      {streak(5, kMonday - 2, this_week), kMonday, 600.0, {streak(6, kMonday, this_week - 1), true, true},
       "missed Sunday counts in the week before Monday's"},
      {streak(5, kMonday), kMonday + 3, 600.0, {streak(1, kMonday + 3), true, false}, "two missed days restart"},
      {streak(std::numeric_limits<std::uint32_t>::max(), kMonday), kMonday + 1, 600.0,
       {streak(std::numeric_limits<std::uint32_t>::max(), kMonday + 1), true, false}, "the count saturates"},
      {streak(5, std::numeric_limits<std::int32_t>::min()), std::numeric_limits<std::int32_t>::max(), 600.0,
       {streak(1, std::numeric_limits<std::int32_t>::max()), true, false}, "a gap beyond 32 bits restarts"},
  };
  for (const Case& c : cases) EXPECT_EQ(update_streak(c.before, c.today, c.seconds), c.after) << c.why;
}

// The argument is the day's running total, so the second call passes 720, not another 360. The
// first call returns the state untouched, leaving last_day at Monday; the second therefore still
// sees a gap of 1 and raises the streak from 2 to 3.
TEST(Streak, TwoAttemptsOfSixMinutesCountTheDayOnTheSecond) {
  const StreakState start = streak(2, kMonday);
  const StreakUpdate first = update_streak(start, kMonday + 1, 360.0);
  EXPECT_FALSE(first.day_counted_now);
  const StreakUpdate second = update_streak(first.state, kMonday + 1, 720.0);
  EXPECT_TRUE(second.day_counted_now);
  EXPECT_EQ(second.state, streak(3, kMonday + 1));
}

TEST(Streak, AliveDays) {
  // Today is Wednesday in all rows, so a last day of Monday makes Tuesday the missed day, and its
  // week decides whether the freeze is left.
  const std::int32_t missed_week = week_of_day(kWednesday - 1);
  struct Case {
    StreakState state;
    std::uint32_t alive;
    const char* why;
  };
  // A future last day gives a gap of -4, which is below 2 and keeps the streak. The far-past row
  // would wrap to a negative gap too and wrongly show 5 without saturation.
  const Case cases[] = {
      {streak(5, std::nullopt), 0, "never counted"},
      {streak(5, kWednesday), 5, "today"},
      {streak(5, kWednesday + 4), 5, "a last day in the future"},
      {streak(5, kWednesday - 1), 5, "yesterday"},
      {streak(5, kWednesday - 2), 5, "two days ago, the freeze still there"},
      {streak(5, kWednesday - 2, missed_week - 1), 5, "the freeze spent in an earlier week"},
      {streak(5, kWednesday - 2, missed_week), 0, "the missed day's freeze already spent"},
      {streak(5, kWednesday - 3), 0, "three days ago"},
      {streak(5, std::numeric_limits<std::int32_t>::min()), 0, "far past saturates"},
  };
  for (const Case& c : cases) EXPECT_EQ(streak_alive_days(c.state, kWednesday), c.alive) << c.why;
}

}  // namespace
}  // namespace tarlumen::goals
