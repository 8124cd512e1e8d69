// Finishing an attempt: the session details stored with every saved session (version 1: the
// metrics, the phrase grades and a reduced deviation curve), so that the progress pages can
// show an old attempt without its audio; readers accept exactly this shape. And the save of a
// finished attempt with everything that follows from it, in one transaction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarlumen/core/exercise.hpp"
#include "tarlumen/core/song.hpp"
#include "tarlumen/goals/achievements.hpp"
#include "tarlumen/scoring/result.hpp"
#include "tarlumen/storage/storage.hpp"

namespace tarlumen::app::finish {

inline constexpr std::uint32_t kDetailsVersion = 1;
// At most this many deviation points are stored per attempt.
inline constexpr std::size_t kDeviationLimit = 600;

struct SessionDetails {
  std::uint32_t version = kDetailsVersion;
  // Present only when finite.
  std::optional<float> mean_abs_error_cents;
  std::optional<float> bias_cents;
  std::optional<float> stability_cents;
  std::vector<std::string_view> phrases;  // "perfect", "great", "good", "ok", "miss"
  std::uint32_t notes_scored = 0;
  std::uint32_t notes_passed = 0;
  std::vector<scoring::DeviationPoint> deviations;  // finite, at most kDeviationLimit
  friend bool operator==(const SessionDetails&, const SessionDetails&) = default;
};

SessionDetails session_details(const scoring::SessionResult& result);

// The points whose time and cents are finite, in order; when more than `limit` remain, the
// j-th kept point is point ⌊j × n / limit⌋, so the first is always there and the sampling is
// even. A limit of 0 gives none.
std::vector<scoring::DeviationPoint> finite_deviations(std::span<const scoring::DeviationPoint> points,
                                                       std::size_t limit);

// Compact JSON, keys in a fixed order: {"version":1,"metrics":{"mean_abs_error_cents":…,
// "bias_cents":…,"stability_cents":…},"phrases":[…],"notes_scored":…,"notes_passed":…,
// "deviations":[[time,cents],…]}. Times in double precision, cents and metrics in single
// precision, shortest round-trip digits, whole values with ".0", absent or non-finite as null.
// Should writing fail, logs ERROR "cannot serialize session details" and returns "{}".
std::string session_details_json(const SessionDetails& details);

// ---- Saving an attempt ----------------------------------------------------------------------

// What the results screen hands to the save job.
struct FinishedAttempt {
  storage::Profile profile;  // only its id is used: the stored profile is read again
  scoring::SessionResult result;
  bool is_exercise = false;
  core::ExerciseKind exercise_kind;  // exercises only
  std::int64_t song_id = 0;          // songs only
  core::Difficulty difficulty = core::Difficulty::Medium;
  std::int64_t started_at = 0;  // Unix seconds
  double duration_s = 0.0;      // the attempt's end time
  double active_s = 0.0;        // seconds actually sung: today's practice
  std::int64_t now = 0;         // Unix seconds: when new achievements are unlocked
  std::int32_t day = 0;         // today's local date as a day number
};

// What the results screen shows after the save.
struct SaveOutcome {
  std::vector<goals::AchievementId> new_achievements;  // increasing
  storage::Profile profile;                             // as stored after the attempt
  std::optional<std::uint32_t> previous_best;           // songs with an earlier attempt at this difficulty
  std::uint32_t level_before = 1;
  std::uint64_t xp_in_level_before = 0;
  std::uint64_t xp_for_next_before = 0;
  std::uint32_t level_after = 1;
  std::uint64_t xp_in_level_after = 0;
  std::uint64_t xp_for_next_after = 0;
  std::uint32_t xp = 0;           // earned by this attempt
  std::uint32_t streak_days = 0;  // the streak as it stands today
  bool is_record = false;
  bool day_counted_now = false;  // this attempt made today count for the streak
  bool freeze_used = false;      // this attempt spent the week's freeze
  std::uint8_t grade = 4;        // 0..4 for S, A, B, C, D
};

// Stored exercise codes as kinds; codes of no known exercise are skipped.
std::vector<core::ExerciseKind> exercise_kinds(std::span<const std::string> codes);

// Stored achievements as ids; codes not in the table are skipped.
std::vector<goals::AchievementId> unlocked_ids(std::span<const storage::Achievement> achievements);

// Stores the attempt in one BEGIN IMMEDIATE transaction: the session row with its details, the
// day's practice time, the XP total and streak, the newly earned achievements. The first step
// that fails rolls everything back and returns its error; a connection already inside a
// transaction gives Invalid "nested transaction" and nothing is written. Logs INFO
// "session persisted" after the commit.
std::expected<SaveOutcome, storage::StorageError> save_attempt(storage::Storage& storage, FinishedAttempt attempt);

}  // namespace tarlumen::app::finish
