// The achievement table and its conditions.
#include "tarlumen/goals/achievements.hpp"

#include <algorithm>

namespace tarlumen::goals {

namespace {

// An empty list gives false, and a kind listed twice changes nothing.
bool passed(const AchievementStats& stats, core::ExerciseKind kind) {
  return std::ranges::find(stats.passed_exercise_kinds, kind) != stats.passed_exercise_kinds.end();
}

}  // namespace

// The id's numeric value is the table index and is used without a range check, so id must be one
// of the declared enumerators.
std::string_view achievement_code(AchievementId id) { return kAchievementCodes[static_cast<std::size_t>(id)]; }

// The position found is the id itself: "combo_50" sits at index 2, which is Combo50. Table and
// enum must therefore be reordered together.
std::optional<AchievementId> achievement_id(std::string_view code) {
  const auto found = std::ranges::find(kAchievementCodes, code);
  if (found == kAchievementCodes.end()) return std::nullopt;
  return static_cast<AchievementId>(found - kAchievementCodes.begin());
}

bool achievement_earned(AchievementId id, const AchievementStats& s) {
  // The switch has no default; a value outside the enum falls through to the final false.
  switch (id) {
    case AchievementId::FirstSong: return s.song_sessions >= 1;
    case AchievementId::PerfectPhrase: return s.best_phrase_accuracy >= 1.0F;
    case AchievementId::Combo50: return s.max_combo >= 50;
    case AchievementId::Streak7: return s.streak_days >= 7;
    case AchievementId::Streak30: return s.streak_days >= 30;
    case AchievementId::RangeExpanded: return s.range_gain > 0;
    case AchievementId::TenSongs: return s.distinct_songs >= 10;
    // Hold and siren are both required, but either scale mode will do.
    case AchievementId::ExercisesPerfect:
      return passed(s, core::ExerciseKind::hold()) && passed(s, core::ExerciseKind::siren()) &&
             (passed(s, core::ExerciseKind::scale(core::ScaleMode::Major)) ||
              passed(s, core::ExerciseKind::scale(core::ScaleMode::Minor)));
    case AchievementId::GradeS: return s.best_score >= 9000;
    case AchievementId::Level5: return s.level >= 5;
  }
  return false;
}

// Walking the indices, not `unlocked`, gives increasing order however `unlocked` is sorted.
// Unlocked ids are skipped before their condition is looked at, so a streak that breaks and
// regrows is not reported twice.
std::vector<AchievementId> new_achievements(const AchievementStats& stats, std::span<const AchievementId> unlocked) {
  std::vector<AchievementId> earned;
  for (std::size_t i = 0; i < kAchievementCount; ++i) {
    const auto id = static_cast<AchievementId>(i);
    if (std::ranges::find(unlocked, id) != unlocked.end()) continue;
    if (achievement_earned(id, stats)) earned.push_back(id);
  }
  return earned;
}

}  // namespace tarlumen::goals
