// The achievement table and which ids an attempt newly earns.
#include <gtest/gtest.h>

#include <vector>

#include "tarlumen/goals/achievements.hpp"

namespace tarlumen::goals {
namespace {

using core::ExerciseKind;
using core::ScaleMode;
using Id = AchievementId;

// A baseline that satisfies all ten conditions, so a test can alter one field and watch one
// condition. Most fields sit exactly on their threshold, such as combo 50 and score 9000;
// song_sessions is above its threshold of 1, and streak_days of 30 covers both streak
// achievements.
AchievementStats everything() {
  AchievementStats s;
  s.passed_exercise_kinds = {ExerciseKind::hold(), ExerciseKind::siren(), ExerciseKind::scale(ScaleMode::Major)};
  s.song_sessions = 12;
  s.distinct_songs = 10;
  s.best_phrase_accuracy = 1.0F;
  s.max_combo = 50;
  s.best_score = 9000;
  s.streak_days = 30;
  s.level = 5;
  s.range_gain = 1;
  return s;
}

TEST(Achievements, CodesAndIds) {
  EXPECT_EQ(achievement_code(Id::FirstSong), "first_song");
  EXPECT_EQ(achievement_code(Id::Level5), "level_5");
  EXPECT_EQ(achievement_id("first_song"), Id::FirstSong);
  EXPECT_EQ(achievement_id("exercises_perfect"), Id::ExercisesPerfect);
  EXPECT_EQ(achievement_id("level_6"), std::nullopt);
  EXPECT_EQ(achievement_id(""), std::nullopt);
  // The round trip also shows that the codes are distinct: the lookup returns the first match, so
  // a repeated code would give the earlier id and fail for the later one.
  for (std::size_t i = 0; i < kAchievementCount; ++i) {
    EXPECT_EQ(achievement_id(achievement_code(static_cast<Id>(i))), static_cast<Id>(i));
  }
}

TEST(Achievements, NewOnesInIdOrderSkippingUnlocked) {
  const AchievementStats all = everything();
  // Deliberately out of id order, to show that the result's order comes from the table. Ten ids
  // less these three leave the seven expected below.
  const std::vector<Id> unlocked = {Id::Level5, Id::FirstSong, Id::Streak7};
  EXPECT_EQ(new_achievements(all, unlocked), (std::vector<Id>{Id::PerfectPhrase, Id::Combo50, Id::Streak30,
                                                              Id::RangeExpanded, Id::TenSongs, Id::ExercisesPerfect,
                                                              Id::GradeS}));
  // Default stats earn nothing: the counts are zero and the starting level of 1 is below 5.
  EXPECT_TRUE(new_achievements(AchievementStats{}, {}).empty());
  // Unlocked stays unlocked even once its condition no longer holds.
  EXPECT_TRUE(new_achievements(AchievementStats{}, unlocked).empty());
}

TEST(Achievements, ConditionEdges) {
  struct Case {
    Id id;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*change)(AchievementStats&);
    bool earned;
    const char* why;
  };
  // Most rows move one field just past its edge and expect false. Streak7 also needs a row at
  // exactly 7, since the baseline's 30 would not show where its threshold lies.
  const Case cases[] = {
      {Id::FirstSong, [](AchievementStats& s) { s.song_sessions = 0; }, false, "no song session"},
      {Id::PerfectPhrase, [](AchievementStats& s) { s.best_phrase_accuracy = 0.9999999F; }, false, "just under 1"},
      {Id::Combo50, [](AchievementStats& s) { s.max_combo = 49; }, false, "combo 49"},
      {Id::Streak7, [](AchievementStats& s) { s.streak_days = 7; }, true, "streak 7"},
      {Id::Streak7, [](AchievementStats& s) { s.streak_days = 6; }, false, "streak 6"},
      {Id::Streak30, [](AchievementStats& s) { s.streak_days = 29; }, false, "streak 29"},
      {Id::RangeExpanded, [](AchievementStats& s) { s.range_gain = 0; }, false, "no range gain"},
      {Id::TenSongs, [](AchievementStats& s) { s.distinct_songs = 9; }, false, "nine songs"},
      {Id::GradeS, [](AchievementStats& s) { s.best_score = 8999; }, false, "8999"},
      {Id::Level5, [](AchievementStats& s) { s.level = 4; }, false, "level 4"},
      {Id::ExercisesPerfect,
       [](AchievementStats& s) {
         // Swaps the baseline's major scale for the minor one, which reaches the second half of
         // the either-or condition.
         s.passed_exercise_kinds = {ExerciseKind::hold(), ExerciseKind::siren(), ExerciseKind::scale(ScaleMode::Minor)};
       },
       true, "hold, siren and the minor scale"},
      {Id::ExercisesPerfect,
       [](AchievementStats& s) { s.passed_exercise_kinds = {ExerciseKind::hold(), ExerciseKind::siren()}; }, false,
       "hold and siren alone"},
      {Id::ExercisesPerfect,
       [](AchievementStats& s) {
         // Three passed kinds, yet not earned: a second scale mode does not stand in for hold.
         s.passed_exercise_kinds = {ExerciseKind::scale(ScaleMode::Major), ExerciseKind::scale(ScaleMode::Minor),
                                    ExerciseKind::siren()};
       },
       false, "no hold"},
  };
  for (const Case& c : cases) {
    // Built anew for each row, so one row's change cannot carry over into the next.
    AchievementStats stats = everything();
    c.change(stats);
    EXPECT_EQ(achievement_earned(c.id, stats), c.earned) << c.why;
  }
}

}  // namespace
}  // namespace tarlumen::goals
