// Saving a finished attempt against a real database file: what it stores, what it replies,
// and that a failure anywhere leaves nothing of the attempt behind.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>
#include <string>
#include <vector>

#include "attempt_builder.hpp"
#include "db_test_support.hpp"
#include "game/finish.hpp"
#include "tarlumen/goals/streak.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/temp_dir.hpp"

namespace tarlumen::app::finish {
namespace {

using app::testing::exercise_attempt;
using app::testing::kTestDay;
using app::testing::kTestNow;
using app::testing::song_attempt;
using core::ExerciseKind;
using core::ScaleMode;
using goals::AchievementId;
using storage::Storage;
using storage::StorageError;
using storage::StreakState;

// Turns a result into an error that can be compared. A success becomes an error with the text "no
// error", so a save that wrongly succeeds shows up as a mismatch in the test; calling error() on a
// success would be undefined behaviour.
template <typename T>
StorageError error_of(const std::expected<T, StorageError>& result) {
  return result ? StorageError::db("no error") : result.error();
}

// Gives each test its own database file with one profile and three songs. The ids are read back
// from the storage, so the tests don't depend on what numbers the database hands out.
class SaveAttempt : public ::testing::Test {
 protected:
  SaveAttempt() : db_(app::testing::open_storage(dir_)) {
    profile_ = db_.create_profile("Anna", 1000).value().id;
    std::vector<storage::IndexedSong> songs;
    for (int i = 0; i < 3; ++i) {
      storage::IndexedSong s;
      // Path and hash both differ per song, so the scan has three distinct entries to index.
      s.path = "/music/song " + std::to_string(i) + ".txt";
      s.hash = "h" + std::to_string(i);
      s.format = "ultrastar";
      s.title = "Song " + std::to_string(i);
      s.artist = "Artist";
      s.duration = 180.0;
      songs.push_back(s);
    }
    (void)db_.apply_scan(songs, {}, {}, {"/music"}, 500).value();
    // The rows need a name: a range-for directly over list_songs(...).value() could walk a vector
    // whose owning temporary is already destroyed. achievement_codes() does the same.
    const auto rows = db_.list_songs(std::nullopt).value();
    for (const auto& row : rows) songs_.push_back(row.id);
  }

  // Runs raw SQL on the storage's own connection, for setups the Storage interface has no call
  // for, such as a trigger. ASSERT_EQ leaves only this helper when it fails; the calling test goes
  // on.
  void exec(const char* sql) {
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(db_.connection(), sql, nullptr, nullptr, &message), SQLITE_OK) << message;
  }

  std::size_t session_count() { return db_.list_sessions(profile_, 1000, 0).value().size(); }
  // Keeps the order in which the storage lists the achievements; tests that expect several codes
  // compare that order too.
  std::vector<std::string> achievement_codes() {
    std::vector<std::string> codes;
    const auto stored = db_.list_achievements(profile_).value();
    for (const auto& a : stored) codes.push_back(a.code);
    return codes;
  }

  // The order of these members matters. The folder must exist before db_ is opened in it, and as
  // members are destroyed in reverse, the database is closed before the folder object goes. The
  // log capture also starts before the database is opened.
  tarlumen::testing::TempDir dir_;
  tarlumen::testing::LogCapture log_;
  Storage db_;
  std::int64_t profile_ = 0;
  std::vector<std::int64_t> songs_;
};

// Checks one save from three sides: the reply, the rows read back from the database, and the log
// record. The 600 seconds are enough to count the day, which starts the streak at 1.
TEST_F(SaveAttempt, FirstSongSessionStoresEverythingAndStartsTheStreak) {
  FinishedAttempt attempt = song_attempt(profile_, songs_[0], 8000, 600.0);
  // The score gives 8000 / 100 = 80 XP, and the multiplier makes it 80 × 1.5 = 120, the figure
  // expected in the reply, the session row and the log.
  attempt.result.multiplier = 1.5F;
  attempt.profile.xp_total = 999999;  // a stale copy: the stored profile counts
  const auto outcome = save_attempt(db_, attempt);
  ASSERT_TRUE(outcome) << outcome.error().message();

  EXPECT_EQ(outcome->xp, 120U);
  EXPECT_EQ(outcome->new_achievements, std::vector<AchievementId>{AchievementId::FirstSong});
  EXPECT_TRUE(outcome->day_counted_now);
  EXPECT_FALSE(outcome->freeze_used);
  EXPECT_EQ(outcome->streak_days, 1U);
  EXPECT_TRUE(outcome->is_record);
  EXPECT_EQ(outcome->previous_best, std::nullopt);
  EXPECT_EQ(outcome->grade, 1);  // A
  // 0 stored XP plus 120. Had the attempt's own copy of the profile been the base, this would be
  // 1000119.
  EXPECT_EQ(outcome->profile.xp_total, 120U);
  EXPECT_EQ(outcome->profile.streak, (StreakState{1, kTestDay, std::nullopt}));
  EXPECT_EQ(db_.get_profile(profile_).value().streak, outcome->profile.streak);

  const auto rows = db_.list_sessions(profile_, 10, 0).value();
  ASSERT_EQ(rows.size(), 1U);
  const storage::SessionRow& row = rows[0];
  EXPECT_EQ(row.mode, storage::SessionMode::Song);
  EXPECT_EQ(row.song_id, songs_[0]);
  EXPECT_EQ(row.exercise_code, std::nullopt);
  EXPECT_EQ(row.difficulty, "medium");
  EXPECT_EQ(row.started_at, attempt.started_at);
  EXPECT_EQ(row.duration_s, attempt.duration_s);
  EXPECT_EQ(row.score, 8000U);
  EXPECT_EQ(row.accuracy, attempt.result.accuracy);
  EXPECT_EQ(row.max_combo, attempt.result.max_combo);
  EXPECT_EQ(row.best_phrase_accuracy, attempt.result.best_phrase_accuracy);
  EXPECT_EQ(row.xp, 120U);
  EXPECT_EQ(row.details_json, session_details_json(session_details(attempt.result)));
  EXPECT_EQ(db_.practice_seconds(profile_, kTestDay).value(), 600.0);
  EXPECT_EQ(achievement_codes(), std::vector<std::string>{"first_song"});
  const auto achievements = db_.list_achievements(profile_).value();
  EXPECT_EQ(achievements[0].unlocked_at, kTestNow);

  const log::Record persisted = log_.once("session persisted");
  EXPECT_EQ(persisted.level, log::Level::Info);
  EXPECT_EQ(persisted.target, "tarlumen_app::game::finish");
  EXPECT_EQ(persisted.field("xp"), "120");
  EXPECT_EQ(persisted.field("is_record"), "true");
  EXPECT_EQ(persisted.field("new_achievements"), "1");
  EXPECT_EQ(persisted.field("streak_days"), "1");
  EXPECT_EQ(persisted.field("day_counted_now"), "true");
}

// An attempt is compared with the best earlier score for the same song and difficulty. No earlier
// attempt (nullopt) and an earlier best of 0 are different things: the first makes a score of 0 a
// record, the second doesn't.
TEST_F(SaveAttempt, RecordsAgainstTheBestAtThatDifficulty) {
  struct Case {
    std::int64_t song;
    core::Difficulty difficulty;
    std::uint32_t score;
    bool is_record;
    std::optional<std::uint32_t> previous_best;
    const char* why;
  };
  // The order of the cases is part of the test, since they share one database. The second finds
  // the 0 stored by the first, and the third still sees 0 as the best. The fourth and fifth change
  // the difficulty or the song and so start without a best.
  const Case cases[] = {
      {songs_[1], core::Difficulty::Hard, 0, true, std::nullopt, "a first attempt is a record even at 0"},
      {songs_[1], core::Difficulty::Hard, 0, false, 0, "an equal score is not"},
      {songs_[1], core::Difficulty::Hard, 1, true, 0, "a higher one is"},
      {songs_[1], core::Difficulty::Easy, 0, true, std::nullopt, "each difficulty has its own best"},
      {songs_[2], core::Difficulty::Hard, 0, true, std::nullopt, "and each song"},
  };
  for (const Case& c : cases) {
    FinishedAttempt attempt = song_attempt(profile_, c.song, c.score);
    attempt.difficulty = c.difficulty;
    const auto outcome = save_attempt(db_, attempt);
    ASSERT_TRUE(outcome) << c.why;
    EXPECT_EQ(outcome->is_record, c.is_record) << c.why;
    EXPECT_EQ(outcome->previous_best, c.previous_best) << c.why;
    EXPECT_EQ(outcome->grade, 4) << c.why;  // D
  }
}

// The day is counted from the day's total practice, not from one session: 400 s is not enough, and
// the next 200 s bring it to 600 and count it.
TEST_F(SaveAttempt, ExerciseAddsPracticeAndCanCountTheDayButIsNeverARecord) {
  const auto first = save_attempt(db_, exercise_attempt(profile_, ExerciseKind::siren(), 9500, 0.96F, 400.0));
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->is_record);
  EXPECT_EQ(first->previous_best, std::nullopt);
  EXPECT_EQ(first->xp, 48U);
  EXPECT_FALSE(first->day_counted_now);
  // A song with this score would earn "first_song" and "grade_s"; an exercise earns neither.
  EXPECT_TRUE(first->new_achievements.empty());

  const auto second = save_attempt(db_, exercise_attempt(profile_, ExerciseKind::siren(), 9500, 0.96F, 200.0));
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->is_record);
  EXPECT_TRUE(second->day_counted_now);
  EXPECT_EQ(second->streak_days, 1U);
  EXPECT_EQ(db_.practice_seconds(profile_, kTestDay).value(), 600.0);

  const auto rows = db_.list_sessions(profile_, 10, 0).value();
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0].mode, storage::SessionMode::Exercise);
  EXPECT_EQ(rows[0].exercise_code, "siren");
  EXPECT_EQ(rows[0].song_id, std::nullopt);
  // Exercise sessions must stay out of the song figures: the statistics are still at their
  // defaults and the song list shows no best score.
  EXPECT_EQ(db_.song_stats(profile_).value(), storage::SongStats{});
  EXPECT_EQ(db_.list_songs(profile_).value()[0].best_score, std::nullopt);
}

// Checks the level bar on both sides of a save: inside a level, and when the new total lands
// exactly on a threshold, which already belongs to the next level with 0 XP in it.
TEST_F(SaveAttempt, LevelBarBeforeAndAfter) {
  struct Case {
    std::uint64_t stored;
    std::uint32_t score;  // at ×1 a song earns score / 100
    std::uint32_t level_before, level_after;
    std::uint64_t in_before, in_after, next_before, next_after;
  };
  // Second row: 99 + 100 / 100 = 100 fills level 1, so level 2 starts at 0 of 283. Third row: 700
  // into level 4 means that level began at 1603 - 700 = 903; it takes 800, so 1603 + 100 = 1703 is
  // exactly the start of level 5.
  const Case cases[] = {
      {0, 9900, 1, 1, 0, 99, 100, 100},
      {99, 100, 1, 2, 99, 0, 100, 283},
      {1603, 10000, 4, 5, 700, 0, 800, 1118},
  };
  for (const Case& c : cases) {
    // Overwrites the stored total, so the XP earned by the case before doesn't carry over into
    // this one.
    ASSERT_TRUE(db_.update_profile_progress(profile_, c.stored, {}));
    const auto outcome = save_attempt(db_, song_attempt(profile_, songs_[0], c.score));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->level_before, c.level_before) << c.stored;
    EXPECT_EQ(outcome->xp_in_level_before, c.in_before) << c.stored;
    EXPECT_EQ(outcome->xp_for_next_before, c.next_before) << c.stored;
    EXPECT_EQ(outcome->level_after, c.level_after) << c.stored;
    EXPECT_EQ(outcome->xp_in_level_after, c.in_after) << c.stored;
    EXPECT_EQ(outcome->xp_for_next_after, c.next_after) << c.stored;
    EXPECT_EQ(outcome->profile.xp_total, c.stored + c.score / 100);
  }
  // Unlocks do pile up over the cases: the 9900 of the first brings "first_song" and "grade_s",
  // and reaching level 5 in the third brings "level_5". The S grade of the third adds no second
  // "grade_s".
  EXPECT_EQ(achievement_codes(), (std::vector<std::string>{"first_song", "grade_s", "level_5"}));
}

// Walks one profile through a series of saves in which each step builds on what is stored.
// "first_song" is unlocked beforehand so that the song saves below don't report it and their lists
// can be expected empty.
TEST_F(SaveAttempt, AchievementsFromStoredCodesRangeAndExercises) {
  // A code of another version and one of the table, stored earlier.
  ASSERT_TRUE(db_.unlock_achievement(profile_, "first_song", 10));
  ASSERT_TRUE(db_.unlock_achievement(profile_, "sang_in_the_rain", 10));
  EXPECT_EQ(unlocked_ids(db_.list_achievements(profile_).value()), std::vector<AchievementId>{AchievementId::FirstSong});

  // No recorded range: no range gain, whatever else happens.
  auto saved = save_attempt(db_, song_attempt(profile_, songs_[0], 5000));
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->new_achievements.empty());

  ASSERT_TRUE(db_.record_range(profile_, 50, 60, 20));
  ASSERT_TRUE(db_.record_range(profile_, 50, 60, 30));
  saved = save_attempt(db_, song_attempt(profile_, songs_[0], 5000));
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->new_achievements.empty()) << "the same range as the first one";

  // Wider than the first range at both ends, 48 to 61 against 50 to 60, so this save reports the
  // gain.
  ASSERT_TRUE(db_.record_range(profile_, 48, 61, 40));
  saved = save_attempt(db_, song_attempt(profile_, songs_[0], 5000));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->new_achievements, std::vector<AchievementId>{AchievementId::RangeExpanded});

  // Passed kinds add up over separate saves. Hold and siren alone are not enough; a scale is still
  // needed, and the minor one at 0.95 completes the set without the major one.
  for (const ExerciseKind kind : {ExerciseKind::hold(), ExerciseKind::siren()}) {
    saved = save_attempt(db_, exercise_attempt(profile_, kind, 9000, 0.95F));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->new_achievements.empty());
  }
  saved = save_attempt(db_, exercise_attempt(profile_, ExerciseKind::scale(ScaleMode::Minor), 9000, 0.94F));
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->new_achievements.empty()) << "0.94 does not pass";
  saved = save_attempt(db_, exercise_attempt(profile_, ExerciseKind::scale(ScaleMode::Minor), 9000, 0.95F));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->new_achievements, std::vector<AchievementId>{AchievementId::ExercisesPerfect});
}

// Both conversions keep the order of their input and drop what they don't know instead of failing.
// Matching is case-sensitive, so "Hold" is dropped like "arpeggio".
TEST_F(SaveAttempt, StoredCodesAsKindsAndIds) {
  const std::vector<std::string> codes = {"hold", "scale_major", "scale_minor", "siren", "Hold", "arpeggio"};
  EXPECT_EQ(exercise_kinds(codes), (std::vector<ExerciseKind>{ExerciseKind::hold(), ExerciseKind::scale(ScaleMode::Major),
                                                              ExerciseKind::scale(ScaleMode::Minor),
                                                              ExerciseKind::siren()}));
  const std::vector<storage::Achievement> stored = {{"level_5", 1}, {"unknown", 2}, {"combo_50", 3}};
  EXPECT_EQ(unlocked_ids(stored), (std::vector<AchievementId>{AchievementId::Level5, AchievementId::Combo50}));
}

// Lets the first achievement in and refuses the second, so the failure comes when part of the
// attempt is already written. SQLite's RAISE(ABORT) undoes only the refused statement and leaves
// the transaction open, so the empty tables checked below are the work of save_attempt's own
// rollback.
TEST_F(SaveAttempt, FailureOfTheSecondAchievementRollsEverythingBack) {
  exec("CREATE TRIGGER refuse_second BEFORE INSERT ON achievements "
       "WHEN (SELECT COUNT(*) FROM achievements WHERE profile_id = NEW.profile_id) >= 1 "
       "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  FinishedAttempt attempt = song_attempt(profile_, songs_[0], 9500, 700.0);
  attempt.result.max_combo = 50;  // earns "first_song", "combo_50" and "grade_s"
  const auto before = db_.get_profile(profile_).value();
  const auto failed = save_attempt(db_, attempt);
  ASSERT_FALSE(failed);
  EXPECT_FALSE(db_.in_transaction());
  EXPECT_EQ(session_count(), 0U);
  EXPECT_TRUE(achievement_codes().empty());
  EXPECT_EQ(db_.practice_seconds(profile_, kTestDay).value(), 0.0);
  const auto after = db_.get_profile(profile_).value();
  EXPECT_EQ(after.xp_total, before.xp_total);
  EXPECT_EQ(after.streak, before.streak);
  EXPECT_EQ(log_.count("session persisted"), 0U);

  // The error is the storage's own for the refused insert.
  ASSERT_TRUE(db_.unlock_achievement(profile_, "first_song", 1));
  // With one row in the table the trigger refuses this insert too, which yields the storage's
  // error to compare with. The unlock just above could only succeed because the rollback had
  // removed the attempt's own first achievement.
  EXPECT_EQ(error_of(db_.unlock_achievement(profile_, "combo_50", 1)), failed.error());
}

// Each refusal must return its exact error, leave no transaction open and store no session,
// practice or streak.
TEST_F(SaveAttempt, RefusalsWriteNothing) {
  struct Case {
    const char* why;
    // Plain function pointers, so the lambdas in the table can't capture anything; they work on
    // the database and attempt passed to them.
    void (*prepare)(Storage&, std::int64_t profile);
    void (*change)(FinishedAttempt&);
    StorageError error;
  };
  // In the last case the largest signed 64-bit value can itself be stored, but the 50 XP for a
  // score of 5000 push the total past it.
  const Case cases[] = {
      {"a deleted profile", [](Storage& db, std::int64_t p) { ASSERT_TRUE(db.delete_profile(p)); },
       [](FinishedAttempt&) {}, StorageError::not_found()},
      {"a score the sessions table refuses", [](Storage&, std::int64_t) {},
       [](FinishedAttempt& a) { a.result.score = 10001; }, StorageError::invalid("session score")},
      {"an accuracy outside 0..1", [](Storage&, std::int64_t) {},
       [](FinishedAttempt& a) { a.result.accuracy = 1.5F; }, StorageError::invalid("session accuracy")},
      {"an XP total beyond the signed column",
       [](Storage& db, std::int64_t p) { ASSERT_TRUE(db.update_profile_progress(p, std::numeric_limits<std::int64_t>::max(), {})); },
       [](FinishedAttempt&) {}, StorageError::invalid("xp total")},
  };
  for (const Case& c : cases) {
    // A fresh database per case, because the preparations delete the profile or change its XP.
    tarlumen::testing::TempDir dir;
    Storage db = app::testing::open_storage(dir);
    const std::int64_t profile = db.create_profile("Boris", 1).value().id;
    std::vector<storage::IndexedSong> one(1);
    one[0].path = "/music/a.txt";
    one[0].hash = one[0].format = one[0].title = one[0].artist = "x";
    ASSERT_TRUE(db.apply_scan(one, {}, {}, {"/music"}, 1));
    const std::int64_t song = db.list_songs(std::nullopt).value()[0].id;
    c.prepare(db, profile);
    // 900 s would be enough to count the day, so a write left behind would show in the practice
    // time or the streak.
    FinishedAttempt attempt = song_attempt(profile, song, 5000, 900.0);
    c.change(attempt);
    EXPECT_EQ(error_of(save_attempt(db, attempt)), c.error) << c.why;
    EXPECT_FALSE(db.in_transaction()) << c.why;
    EXPECT_TRUE(db.list_sessions(profile, 10, 0).value().empty()) << c.why;
    EXPECT_EQ(db.practice_seconds(profile, kTestDay).value(), 0.0) << c.why;
    // The deleted profile can't be read back, so its streak check is skipped.
    if (auto stored = db.get_profile(profile)) {
      EXPECT_EQ(stored->streak, StreakState{}) << c.why;
    }
  }
}

// save_attempt needs to open a transaction of its own, so a caller must not already hold one. The
// refusal leaves the outer transaction open and usable.
TEST_F(SaveAttempt, InsideAnOpenTransactionItRefusesAndWritesNothing) {
  const auto outer = db_.transaction([&](Storage& tx) -> std::expected<void, StorageError> {
    // EXPECT rather than ASSERT: the lambda returns a value, and a failing ASSERT needs a function
    // returning void.
    EXPECT_EQ(error_of(save_attempt(tx, song_attempt(profile_, songs_[0], 5000, 900.0))),
              StorageError::invalid("nested transaction"));
    EXPECT_TRUE(tx.in_transaction());
    return {};
  });
  // The outer transaction commits, so the empty tables below show that nothing was written, not
  // that it was rolled back.
  ASSERT_TRUE(outer);
  EXPECT_EQ(session_count(), 0U);
  EXPECT_EQ(db_.practice_seconds(profile_, kTestDay).value(), 0.0);
  EXPECT_TRUE(achievement_codes().empty());
}

}  // namespace
}  // namespace tarlumen::app::finish
