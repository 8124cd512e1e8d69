// Saving a finished attempt. Every read and write happens inside one write transaction, in a
// fixed order: the reads that must not see the attempt (the previous best) come before its
// insert, the totals that must include it after.
#include <algorithm>

#include "game/finish.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/numeric.hpp"
#include "tarlumen/goals/streak.hpp"
#include "tarlumen/goals/xp.hpp"

namespace tarlumen::app::finish {

namespace {

using storage::StorageError;
using storage::Storage;

constexpr const char* kLog = "tarlumen_app::game::finish";

template <typename T>
using Result = std::expected<T, StorageError>;

// FINISH_TRY(name, expr): name = *expr, or leave with its error. FINISH_CHECK(expr): the same
// for a result whose value is not needed.
#define FINISH_TRY(name, expr)                                                  \
  auto name##_result = (expr);                                                  \
  if (!name##_result) return std::unexpected(std::move(name##_result.error())); \
  auto name = std::move(*name##_result)
// The variable lives inside its own if, so this can be repeated in one block. FINISH_TRY expands
// to several statements and declares two names, so it needs a braced block and a fresh name each
// time.
#define FINISH_CHECK(expr) \
  if (auto checked = (expr); !checked) return std::unexpected(std::move(checked.error()))

// Semitones by which the current range reaches beyond the first one recorded, at most 255.
std::uint8_t range_gain(const std::optional<storage::NoteRange>& first, const std::optional<storage::NoteRange>& now) {
  // With either range missing there is nothing to compare, which counts as no gain.
  if (!first || !now) return 0;
  // An end counts only where it moved outwards: from 48..60 to 45..62 gives 3 + 2 = 5. An end that
  // moved inwards gives 0 and takes nothing from the other.
  const int lower = std::max(0, int{first->low} - int{now->low});
  const int higher = std::max(0, int{now->high} - int{first->high});
  return sat_int<std::uint8_t>(lower + higher);
}

// Sets either exercise_code or song_id to suit the mode and leaves the other at its default. The
// XP comes from the caller, so that the row and the profile total use the same number.
storage::NewSession session_row(const FinishedAttempt& a, std::uint32_t xp) {
  storage::NewSession row;
  row.profile = a.profile.id;
  if (a.is_exercise) {
    row.mode = storage::SessionMode::Exercise;
    row.exercise_code = std::string(a.exercise_kind.code());
  } else {
    row.mode = storage::SessionMode::Song;
    row.song_id = a.song_id;
  }
  row.difficulty = std::string(core::difficulty_code(a.difficulty));
  row.started_at = a.started_at;
  row.duration_s = a.duration_s;
  row.score = a.result.score;
  row.accuracy = a.result.accuracy;
  row.max_combo = a.result.max_combo;
  row.best_phrase_accuracy = a.result.best_phrase_accuracy;
  row.xp = xp;
  row.details_json = session_details_json(session_details(a.result));
  return row;
}

// Must run inside the transaction that save_attempt opens: it undoes nothing itself and relies on
// an early error return to have the earlier steps rolled back.
Result<SaveOutcome> save_inside(Storage& db, const FinishedAttempt& a) {
  const std::int64_t id = a.profile.id;
  // The profile before this attempt. Its XP, streak and range are the starting point for the steps
  // below, so it is not refreshed after the update.
  FINISH_TRY(stored, db.get_profile(id));

  std::optional<std::uint32_t> previous_best;
  if (!a.is_exercise) {
    // Read after the insert, the best could be this very score, and is_record would then be false
    // for a real record.
    FINISH_TRY(best, db.best_score(id, a.song_id, core::difficulty_code(a.difficulty)));
    previous_best = best;
  }

  SaveOutcome out;
  out.xp = goals::xp_for_attempt(a.result, a.is_exercise);
  FINISH_CHECK(db.insert_session(session_row(a, out.xp)));

  // The streak is judged on the value storage returns for the day, not on this attempt's active_s
  // alone.
  FINISH_TRY(practice_s, db.add_practice_seconds(id, a.day, a.active_s));
  const goals::StreakUpdate streak = goals::update_streak(stored.streak, a.day, practice_s);
  // Saturates, so that a total near the top of its range stays there instead of wrapping to a
  // small one and losing the level.
  const std::uint64_t new_total = sat_add(stored.xp_total, std::uint64_t{out.xp});
  FINISH_CHECK(db.update_profile_progress(id, new_total, streak.state));

  const goals::LevelProgress before = goals::level_for_xp(stored.xp_total);
  const goals::LevelProgress after = goals::level_for_xp(new_total);
  out.streak_days = goals::streak_alive_days(streak.state, a.day);

  // These reads follow the insert so that this attempt can count towards the achievements it
  // earns.
  FINISH_TRY(songs, db.song_stats(id));
  FINISH_TRY(passed, db.passed_exercises(id));
  FINISH_TRY(first, db.first_range(id));
  FINISH_TRY(achievements, db.list_achievements(id));

  goals::AchievementStats stats;
  stats.passed_exercise_kinds = exercise_kinds(passed);
  stats.song_sessions = songs.session_count;
  stats.distinct_songs = songs.song_count;
  stats.best_phrase_accuracy = songs.best_phrase_accuracy;
  stats.max_combo = songs.max_combo;
  stats.best_score = songs.best_score;
  stats.streak_days = out.streak_days;
  stats.level = after.level;
  // The range as stored now, not the copy the screen sent.
  stats.range_gain = range_gain(first, stored.range);
  // The ids already stored go in with the stats, so that earlier achievements can be told from new
  // ones.
  out.new_achievements = goals::new_achievements(stats, unlocked_ids(achievements));
  for (const goals::AchievementId earned : out.new_achievements) {
    FINISH_CHECK(db.unlock_achievement(id, goals::achievement_code(earned), a.now));
  }

  out.previous_best = previous_best;
  // The first attempt at a song and difficulty is a record whatever its score. After that the
  // score must be higher: with a best of 8000, 8000 is no record and 8001 is. An exercise never
  // sets one.
  out.is_record = !a.is_exercise && (!previous_best || a.result.score > *previous_best);
  out.grade = scoring::grade_index(a.result.score);
  out.level_before = before.level;
  out.xp_in_level_before = before.xp_in_level;
  out.xp_for_next_before = before.xp_for_next;
  out.level_after = after.level;
  out.xp_in_level_after = after.xp_in_level;
  out.xp_for_next_after = after.xp_for_next;
  out.day_counted_now = streak.day_counted_now;
  out.freeze_used = streak.freeze_used;
  // Read back after the update, so that the caller gets the new XP and streak and not the copy the
  // attempt carried. An error even here undoes the whole save.
  FINISH_TRY(now_stored, db.get_profile(id));
  out.profile = std::move(now_stored);
  return out;
}

#undef FINISH_TRY
#undef FINISH_CHECK

}  // namespace

// An unknown code is passed over and not treated as an error, so one such row cannot block a save.
std::vector<core::ExerciseKind> exercise_kinds(std::span<const std::string> codes) {
  std::vector<core::ExerciseKind> kinds;
  kinds.reserve(codes.size());
  for (const std::string& code : codes) {
    if (const auto kind = core::ExerciseKind::from_code(code)) kinds.push_back(*kind);
  }
  return kinds;
}

std::vector<goals::AchievementId> unlocked_ids(std::span<const storage::Achievement> achievements) {
  std::vector<goals::AchievementId> ids;
  ids.reserve(achievements.size());
  for (const storage::Achievement& achievement : achievements) {
    if (const auto id = goals::achievement_id(achievement.code)) ids.push_back(*id);
  }
  return ids;
}

std::expected<SaveOutcome, StorageError> save_attempt(Storage& storage, FinishedAttempt attempt) {
  // save_inside works on the Storage that the transaction hands in, so its reads and writes belong
  // to that transaction.
  auto saved = storage.transaction([&](Storage& db) { return save_inside(db, attempt); });
  // A failed save is returned without a log line here; reporting it is left to the caller.
  if (!saved) return saved;
  log::info(kLog, "session persisted",
            {{"xp", saved->xp},
             {"is_record", saved->is_record},
             {"new_achievements", saved->new_achievements.size()},
             {"streak_days", saved->streak_days},
             {"day_counted_now", saved->day_counted_now}});
  return saved;
}

}  // namespace tarlumen::app::finish
