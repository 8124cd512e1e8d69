// The home screen's rules without drawing: the level curve and the XP into a level, the streak
// that shows on a day and the weekly freeze, the Russian day words, today's practice line, the
// song rows' durations and the link texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kit/format.hpp"
#include "screens/main_menu/main_menu.hpp"

namespace tarlumen::app::screens::main_menu {
namespace {

TEST(HomeLevel, XpIntoTheLevelAndTheCostOfTheNext) {
  struct Case {
    std::uint64_t xp;
    goals::LevelProgress want;
  };
  // The wanted values are level, XP into it, and cost of the next. The costs match 100 * n^1.5
  // rounded: 283 for level 2, 1118 for level 5, 3162278 for level 1000. A level starts exactly on
  // the sum of the costs before it, so 99 XP is still level 1 and 100 XP is level 2 with nothing
  // in it.
  const Case cases[] = {
      {0, {1, 0, 100}},
      {99, {1, 99, 100}},
      {100, {2, 0, 283}},
      {1703, {5, 0, 1118}},  // 100 + 283 + 520 + 800
      {std::numeric_limits<std::uint64_t>::max(), {1000, 0, 3162278}},  // XP into it checked below
  };
  for (const Case& c : cases) {
    const goals::LevelProgress got = goals::level_for_xp(c.xp);
    EXPECT_EQ(got.level, c.want.level) << c.xp;
    EXPECT_EQ(got.xp_for_next, c.want.xp_for_next) << c.xp;
    // Level 1000 is the cap, and the 0 in its row only fills the field, so it is not compared.
    if (c.want.level < 1000) {
      EXPECT_EQ(got.xp_in_level, c.want.xp_in_level) << c.xp;
    }
  }
  // At the top level the XP into it keeps growing past the cost.
  const goals::LevelProgress top = goals::level_for_xp(std::numeric_limits<std::uint64_t>::max());
  EXPECT_GT(top.xp_in_level, top.xp_for_next);
  // XP past the cost must not push the fraction above 1.
  EXPECT_FLOAT_EQ(level_fraction(top), 1.0F);
  EXPECT_FLOAT_EQ(level_fraction(goals::level_for_xp(0)), 0.0F);
  // A cost of zero counts as a full level, with no division result leaking out.
  EXPECT_FLOAT_EQ(level_fraction({7, 5, 0}), 1.0F);
  EXPECT_EQ(kit::xp_for_level(1000), 3162278U);
  EXPECT_EQ(xp_line(Language::En, goals::level_for_xp(1703)), "0 / 1118 XP");
  EXPECT_EQ(xp_line(Language::Ru, goals::level_for_xp(99)), "99 / 100 опыта");
  EXPECT_EQ(level_title(Language::En, 5), "Level 5");
}

// Day numbers around a Wednesday: 2024-05-15 is day 19858.
constexpr std::int32_t kWednesday = 19858;

// A gap of 0 or 1 day keeps the streak. A gap of 2 means one missed day, which the freeze covers
// unless it was already used in that day's week. A gap of 3 or more shows 0, and a last day in the
// future keeps the count.
TEST(HomeStreak, ShownDaysByTheGapSinceTheLastDay) {
  // With a last day two days back, the missed day is yesterday, and its week decides whether the
  // freeze was free, not today's week.
  const std::int32_t missed_week = kit::week_of_day(kWednesday - 1);
  struct Case {
    storage::StreakState streak;
    std::uint32_t shown;
    const char* why;
  };
  // Fields are the count, the last day and the week the freeze was used in. For the far past,
  // today minus INT32_MIN does not fit in 32 bits, so the gap cannot be a plain 32-bit
  // subtraction.
  const Case cases[] = {
      {{4, std::nullopt, std::nullopt}, 0, "no last day"},
      {{4, kWednesday, std::nullopt}, 4, "today"},
      {{4, kWednesday - 1, std::nullopt}, 4, "yesterday"},
      {{4, kWednesday - 2, std::nullopt}, 4, "two days ago, freeze unused"},
      {{4, kWednesday - 2, missed_week - 1}, 4, "two days ago, freeze used an earlier week"},
      {{4, kWednesday - 2, missed_week}, 0, "two days ago, freeze used in the missed day's week"},
      {{4, kWednesday - 3, std::nullopt}, 0, "three days ago"},
      {{4, kWednesday + 5, std::nullopt}, 4, "a last day in the future"},
      {{4, std::numeric_limits<std::int32_t>::max(), std::nullopt}, 4, "far future, no wrap"},
      {{4, std::numeric_limits<std::int32_t>::min(), std::nullopt}, 0, "far past, no wrap"},
  };
  for (const Case& c : cases) EXPECT_EQ(kit::shown_streak(c.streak, kWednesday), c.shown) << c.why;
}

TEST(HomeStreak, WeeksBeginOnMondayAndTheFreezeComesBack) {
  // Day 0 is a Thursday, so week 0 runs from day -3 to day 3. The division has to round down: (-4
  // + 3) / 7 truncated would give 0 instead of -1.
  EXPECT_EQ(kit::week_of_day(-4), -1);  // Sunday 1969-12-28
  EXPECT_EQ(kit::week_of_day(-3), 0);   // Monday 1969-12-29
  EXPECT_EQ(kit::week_of_day(4), 1);    // Monday 1970-01-05
  const std::int32_t monday = kWednesday - 2;
  const storage::StreakState used{3, kWednesday, kit::week_of_day(kWednesday)};
  // The freeze returns with the calendar week, not seven days after use: used on Wednesday 19858,
  // it is back on Monday 19863, five days later.
  EXPECT_FALSE(freeze_available(used, kWednesday));
  EXPECT_FALSE(freeze_available(used, monday + 6));  // Sunday of the same week
  EXPECT_TRUE(freeze_available(used, monday + 7));   // next Monday
  EXPECT_TRUE(freeze_available({3, kWednesday, std::nullopt}, kWednesday));
}

TEST(HomeStreak, DayWordsFollowThePluralRule) {
  // 1 and 21 share a form, as do 2 and 22, but 11 and 12 take the form of 5 and 0. A rule that
  // looked only at the last digit would fail on 11 and 12.
  const std::pair<std::uint32_t, const char*> ru[] = {{1, "Серия 1 день"},   {2, "Серия 2 дня"},   {5, "Серия 5 дней"},
                                                      {11, "Серия 11 дней"}, {12, "Серия 12 дней"}, {21, "Серия 21 день"},
                                                      {22, "Серия 22 дня"},  {0, "Серия 0 дней"}};
  for (const auto& [n, text] : ru) EXPECT_EQ(streak_title(Language::Ru, n), text);
  EXPECT_EQ(streak_title(Language::En, 1), "Streak 1 day");
  EXPECT_EQ(streak_title(Language::En, 21), "Streak 21 days");
}

TEST(HomePractice, WholeMinutesOfTheDay) {
  struct Case {
    double seconds;
    std::uint64_t minutes;
  };
  // Minutes are cut, not rounded: 599.9 / 60 is 9.998 and gives 9. Negative, NaN and infinite
  // input gives 0, while a huge finite value stops at UINT64_MAX, since converting an out-of-range
  // double to an integer is undefined.
  const Case cases[] = {{599.9, 9}, {600.0, 10}, {3700.0, 61}, {0.0, 0},
                        {-5.0, 0},  {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), 0}, {1e300, UINT64_MAX}};
  for (const Case& c : cases) EXPECT_EQ(kit::practice_minutes(c.seconds), c.minutes) << c.seconds;
  EXPECT_EQ(practice_line(Language::En, 9), "9 of 10 min");
  // The minutes are not capped at the goal.
  EXPECT_EQ(practice_line(Language::Ru, 61), "61 из 10 мин");
}

TEST(HomeSongs, DurationsLabelsAndLinks) {
  storage::SongRow song;
  song.id = 7;
  song.title = "Blue Morning";
  song.duration = 61.0;
  const SongPreviewRow row = song_preview_row(Language::En, song, 2);
  EXPECT_EQ(row.label, "Open song: Blue Morning");
  EXPECT_EQ(row.duration, "1:01");
  EXPECT_EQ(row.index, 2U);
  EXPECT_EQ(row.song_id, 7);
  EXPECT_EQ(all_link_text(Language::En, 0), "All 0 →");
  EXPECT_EQ(all_link_text(Language::Ru, 12), "Все 12 →");
}

TEST(HomeNotices, TargetsOfTheNoticeButtons) {
  EXPECT_EQ(notice_info(HomeNotice::NoMicrophone).section, SettingsSection::Audio);
  EXPECT_EQ(notice_info(HomeNotice::LatencyNotMeasured).section, SettingsSection::Calibration);
  // This notice leads to a screen of its own, so it carries no settings section.
  EXPECT_EQ(notice_info(HomeNotice::RangeNotMeasured).target, ScreenId::RangeTest);
  EXPECT_FALSE(notice_info(HomeNotice::RangeNotMeasured).section.has_value());
  // The two functions must be inverses over the whole range, so no two positions can share a kind.
  for (std::size_t i = 0; i < kExerciseKinds; ++i) EXPECT_EQ(exercise_kind_index(exercise_kind_at(i)), i);
}

}  // namespace
}  // namespace tarlumen::app::screens::main_menu
