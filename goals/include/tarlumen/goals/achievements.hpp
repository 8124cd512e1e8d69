// The achievements a profile can earn: a fixed table of ids and stored codes, and the rule that
// picks the newly earned ones from the profile's totals. Pure; the caller reads and writes storage.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tarlumen/core/exercise.hpp"

namespace tarlumen::goals {

// Ids are how the rest of the system names an achievement; codes are what the achievements
// table stores. The order of the table is the order of the ids.
enum class AchievementId : std::uint8_t {
  FirstSong = 0,
  PerfectPhrase = 1,
  Combo50 = 2,
  Streak7 = 3,
  Streak30 = 4,
  RangeExpanded = 5,
  TenSongs = 6,
  ExercisesPerfect = 7,
  GradeS = 8,
  Level5 = 9,
};

inline constexpr std::size_t kAchievementCount = 10;

inline constexpr std::array<std::string_view, kAchievementCount> kAchievementCodes = {
    "first_song", "perfect_phrase", "combo_50",          "streak_7", "streak_30",
    "range_expanded", "ten_songs", "exercises_perfect", "grade_s",  "level_5",
};

std::string_view achievement_code(AchievementId id);
// None for a code not in the table (stored codes of another version are ignored).
std::optional<AchievementId> achievement_id(std::string_view code);

// Everything the conditions look at, over the profile's sessions including the one being saved.
struct AchievementStats {
  std::vector<core::ExerciseKind> passed_exercise_kinds;
  std::uint32_t song_sessions = 0;
  std::uint32_t distinct_songs = 0;
  float best_phrase_accuracy = 0.0F;
  std::uint32_t max_combo = 0;
  std::uint32_t best_score = 0;
  std::uint32_t streak_days = 0;  // the streak as it stands today
  std::uint32_t level = 1;        // after the attempt's XP
  std::uint8_t range_gain = 0;    // semitones beyond the first recorded range
};

// Whether the stats satisfy the achievement's condition.
bool achievement_earned(AchievementId id, const AchievementStats& stats);

// The ids whose condition holds and that are not in `unlocked`, in increasing order. An id
// already unlocked is never returned again.
std::vector<AchievementId> new_achievements(const AchievementStats& stats, std::span<const AchievementId> unlocked);

}  // namespace tarlumen::goals
