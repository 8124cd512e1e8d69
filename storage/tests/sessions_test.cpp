// Sessions and progress: insert checks, bests, totals, leaderboard, history paging, exercises,
// practice time, vocal range and achievements.
#include <cmath>
#include <functional>

#include "support.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::storage {
namespace {

using testing::error_of;
using testing::exercise_session;
using testing::song_session;

// Gives each test two songs and one profile of its own, as GoogleTest builds a new fixture object
// for every test.
class Sessions : public testing::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test runs
    // with the ids still at zero.
    ASSERT_TRUE(db().apply_scan({testing::song("/m/a.txt", "Song A"), testing::song("/m/b.txt", "Song B")}, {}, {},
                                {"/m"}, 1));
    // Looked up by path, so the tests don't depend on the order in which the scan inserts songs.
    song_a = *sql_int("SELECT id FROM songs WHERE path = '/m/a.txt'");
    song_b = *sql_int("SELECT id FROM songs WHERE path = '/m/b.txt'");
    anna = profile("Anna");
  }
  std::int64_t song_a = 0;
  std::int64_t song_b = 0;
  std::int64_t anna = 0;
};

// Each case changes a valid song session. Cases with two faults show which check comes first:
// target, score, accuracy, duration, then difficulty.
TEST_F(Sessions, InsertChecksRunInOrder) {
  // NaN compares false with everything, so a check written only as "below 0 or above 1" would let
  // it through.
  const float nan = std::nanf("");
  struct Case {
    const char* what;
    std::function<void(NewSession&)> change;
    std::optional<StorageError> expected;  // none: stored
  };
  const std::vector<Case> cases = {
      {"song without song id", [](NewSession& s) { s.song_id.reset(); }, StorageError::invalid("session target")},
      {"exercise without code",
       [](NewSession& s) {
         // The mode decides which target is required: a song session needs a song id, an exercise
         // session a code. The song id still set here doesn't stand in for the code.
         s.mode = SessionMode::Exercise;
         s.exercise_code.reset();
       },
       StorageError::invalid("session target")},
      {"exercise with empty code",
       [](NewSession& s) {
         s.mode = SessionMode::Exercise;
         // An empty code counts as no code.
         s.exercise_code = "";
       },
       StorageError::invalid("session target")},
      {"target before score",
       [](NewSession& s) {
         // Both target and score are wrong, and the target error must be the one reported.
         s.song_id.reset();
         s.score = 10001;
       },
       StorageError::invalid("session target")},
      {"score 10000", [](NewSession& s) { s.score = 10000; }, std::nullopt},
      {"score 10001", [](NewSession& s) { s.score = 10001; }, StorageError::invalid("session score")},
      {"score before accuracy",
       [](NewSession& s) {
         s.score = 10001;
         s.accuracy = 1.5F;
       },
       StorageError::invalid("session score")},
      {"accuracy 1.5", [](NewSession& s) { s.accuracy = 1.5F; }, StorageError::invalid("session accuracy")},
      {"accuracy NaN", [nan](NewSession& s) { s.accuracy = nan; }, StorageError::invalid("session accuracy")},
      {"phrase accuracy -0.1", [](NewSession& s) { s.best_phrase_accuracy = -0.1F; },
       StorageError::invalid("session accuracy")},
      {"accuracy before duration",
       [](NewSession& s) {
         s.accuracy = 1.5F;
         // On its own this would give the duration error; the accuracy fault hides it.
         s.duration_s = -1.0;
       },
       StorageError::invalid("session accuracy")},
      {"duration NaN", [](NewSession& s) { s.duration_s = std::nan(""); }, StorageError::invalid("session duration")},
      {"duration infinite", [](NewSession& s) { s.duration_s = INFINITY; }, StorageError::invalid("session duration")},
      {"duration negative zero", [](NewSession& s) { s.duration_s = -0.0; }, std::nullopt},
      {"duration before difficulty",
       [](NewSession& s) {
         s.duration_s = -1.0;
         s.difficulty = "";
       },
       StorageError::invalid("session duration")},
      {"empty difficulty", [](NewSession& s) { s.difficulty = ""; }, StorageError::invalid("session difficulty")},
      {"any difficulty code", [](NewSession& s) { s.difficulty = "nightmare"; }, std::nullopt},
      {"exercise keeps a song id too",
       [](NewSession& s) {
         // The song id from the base session stays set, which is allowed for an exercise.
         s.mode = SessionMode::Exercise;
         s.exercise_code = "sirens";
       },
       std::nullopt},
      {"unknown profile", [](NewSession& s) { s.profile = 999; }, StorageError::not_found()},
      {"unknown song", [](NewSession& s) { s.song_id = 999; }, StorageError::not_found()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so one case's changes don't leak into the next.
    NewSession s = song_session(anna, song_a, 5000);
    c.change(s);
    // Counted per case because the accepted cases leave their rows behind.
    const auto before = sql_int("SELECT COUNT(*) FROM sessions");
    const auto inserted = db().insert_session(s);
    if (c.expected) {
      EXPECT_EQ(error_of(inserted), *c.expected);
      EXPECT_EQ(sql_int("SELECT COUNT(*) FROM sessions"), before) << "nothing written";
    } else {
      EXPECT_TRUE(inserted) << inserted.error().message();
    }
  }
}

TEST_F(Sessions, InsertStoresEveryColumnAndLogs) {
  NewSession s = exercise_session(anna, "sirens", 0.75F, 4242);
  // Gives the exercise a song as well, so the title and artist can be checked on reading.
  s.song_id = song_b;
  s.max_combo = 9;
  s.xp = 30;
  s.details_json = R"({"notes":3})";
  tarlumen::testing::LogCapture capture;
  const auto id = db().insert_session(s);
  ASSERT_TRUE(id);
  const auto logged = capture.once("session inserted");
  EXPECT_EQ(logged.target, "tarlumen_storage::sessions");
  EXPECT_EQ(logged.field("id"), std::to_string(*id));
  EXPECT_EQ(logged.field("mode"), "exercise");
  // Score, difficulty and duration aren't set in this test; the expected 5000, "easy" and 30
  // seconds come from the exercise_session helper.
  EXPECT_EQ(logged.field("score"), "5000");

  const auto rows = db().list_sessions(anna, 10, 0).value();
  ASSERT_EQ(rows.size(), 1U);
  const auto& r = rows[0];
  EXPECT_EQ(r.id, *id);
  EXPECT_EQ(r.mode, SessionMode::Exercise);
  EXPECT_EQ(r.song_id, song_b);
  EXPECT_EQ(r.exercise_code, "sirens");
  EXPECT_EQ(r.difficulty, "easy");
  EXPECT_EQ(r.started_at, 4242);
  EXPECT_EQ(r.duration_s, 30.0);
  // 0.75 has an exact binary form, so comparing with == is sound.
  EXPECT_EQ(r.accuracy, 0.75F);
  EXPECT_EQ(r.max_combo, 9U);
  EXPECT_EQ(r.xp, 30U);
  EXPECT_EQ(r.details_json, R"({"notes":3})");
  // The session holds only the song id; title and artist are taken from the song when the list is
  // read.
  EXPECT_EQ(r.song_title, "Song B");
  EXPECT_EQ(r.song_artist, "Artist");
}

TEST_F(Sessions, BestScoreAndSongStats) {
  EXPECT_EQ(db().best_score(anna, song_a, "medium").value(), std::nullopt);
  EXPECT_EQ(db().song_stats(anna).value(), SongStats{});
  ASSERT_TRUE(db().insert_session(exercise_session(anna, "sirens", 1.0F)));
  EXPECT_EQ(db().best_score(anna, song_a, "easy").value(), std::nullopt) << "exercise sessions do not count";
  EXPECT_EQ(db().song_stats(anna).value(), SongStats{});

  // The best combo sits on a session with neither the best score nor the best phrase accuracy, so
  // each maximum has to be taken on its own.
  auto combo = song_session(anna, song_a, 6000);
  combo.max_combo = 40;
  combo.best_phrase_accuracy = 0.5F;
  ASSERT_TRUE(db().insert_session(combo));
  ASSERT_TRUE(db().insert_session(song_session(anna, song_a, 8000)));
  ASSERT_TRUE(db().insert_session(song_session(anna, song_a, 9500, 3, "hard")));
  ASSERT_TRUE(db().insert_session(song_session(anna, song_b, 100)));
  // 8000 beats 6000, and the 9500 doesn't count because it was sung on "hard".
  EXPECT_EQ(db().best_score(anna, song_a, "medium").value(), 8000U);
  EXPECT_EQ(db().best_score(anna, song_a, "hard").value(), 9500U);
  EXPECT_EQ(db().best_score(anna, song_a, "Hard").value(), std::nullopt) << "codes compare exactly";
  // Four song sessions over two different songs, with best combo 40, best score 9500 and best
  // phrase accuracy 0.9. The exercise adds to none of them.
  EXPECT_EQ(db().song_stats(anna).value(), (SongStats{4, 2, 40, 9500, 0.9F}));
}

TEST_F(Sessions, LeaderboardOrdersByScoreThenEarliestThenName) {
  const auto boris = profile("Boris");
  const auto vera = profile("Vera");
  const auto gleb = profile("Gleb");
  // Has no sessions, so it must not appear on the board at all.
  profile("Silent");
  ASSERT_TRUE(db().insert_session(song_session(vera, song_a, 9000, 300)));
  // Boris reaches 9000 at 200, 100 and 400. His entry must carry 100, the earliest, which puts him
  // ahead of Vera's 300.
  ASSERT_TRUE(db().insert_session(song_session(boris, song_a, 9000, 200)));
  ASSERT_TRUE(db().insert_session(song_session(boris, song_a, 9000, 100)));  // reached earlier
  ASSERT_TRUE(db().insert_session(song_session(boris, song_a, 9000, 400)));  // later equal: no move
  // Anna and Gleb tie on both score and time, leaving the name to decide.
  ASSERT_TRUE(db().insert_session(song_session(anna, song_a, 7000, 50)));
  ASSERT_TRUE(db().insert_session(song_session(gleb, song_a, 7000, 50)));
  // This and the next session would change the order if difficulty or song were not filtered.
  ASSERT_TRUE(db().insert_session(song_session(anna, song_a, 9900, 60, "hard")));
  ASSERT_TRUE(db().insert_session(song_session(gleb, song_b, 9999, 60)));
  // An exercise on the same song and difficulty with the top score of 10000: it would lead the
  // board if the mode were ignored.
  auto exercise = exercise_session(gleb, "sirens", 1.0F);
  exercise.song_id = song_a;
  exercise.difficulty = "medium";
  exercise.score = 10000;
  ASSERT_TRUE(db().insert_session(exercise));

  const auto board = db().leaderboard(song_a, "medium").value();
  const std::vector<LeaderboardEntry> expected = {
      {"Boris", 9000, 100}, {"Vera", 9000, 300}, {"Anna", 7000, 50}, {"Gleb", 7000, 50}};
  EXPECT_EQ(board, expected);
  EXPECT_TRUE(db().leaderboard(song_b, "hard").value().empty());
}

TEST_F(Sessions, HistoryPagesNewestFirstWithIdTieBreak) {
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 45; ++i) {
    // Pairs of equal start times: the higher id comes first.
    ids.push_back(db().insert_session(song_session(anna, song_a, 100, 1000 + i / 2)).value());
  }
  // Starts at 5000, later than all the others, so this row would open the first page if it were
  // returned. Raw SQL is used to store a mode that cannot be read back.
  sql("INSERT INTO sessions (profile_id, mode, difficulty, started_at, duration_s, score, accuracy, max_combo) "
      "VALUES (" + std::to_string(anna) + ", 'karaoke', 'easy', 5000, 1, 1, 0.5, 0)");
  std::vector<std::int64_t> newest_first = ids;
  // Start times never fall as sessions are inserted, so descending ids also give the newest-first
  // order.
  std::sort(newest_first.begin(), newest_first.end(), std::greater<>());

  const auto page = db().list_sessions(anna, 20, 20).value();
  ASSERT_EQ(page.size(), 20U);
  for (std::size_t i = 0; i < page.size(); ++i) EXPECT_EQ(page[i].id, newest_first[20 + i]) << i;
  // 45 sessions less an offset of 40 leave 5; counting the row with the unknown mode would give 6.
  EXPECT_EQ(db().list_sessions(anna, 20, 40).value().size(), 5U);
  // The limit must apply after unknown modes are left out. Fetching one row and then skipping it
  // would return an empty page.
  EXPECT_EQ(db().list_sessions(anna, 1, 0).value()[0].id, newest_first[0]) << "an unknown mode is skipped";
  EXPECT_TRUE(db().list_sessions(anna, 0, 0).value().empty());
}

TEST_F(Sessions, ExerciseBestsAndPassedExercises) {
  ASSERT_TRUE(db().insert_session(exercise_session(anna, "sirens", 0.5F)));
  // Exactly on the pass mark. 0.95F widened to double is slightly below 0.95, so a comparison
  // against the double constant would wrongly leave "sirens" out.
  ASSERT_TRUE(db().insert_session(exercise_session(anna, "sirens", 0.95F)));
  ASSERT_TRUE(db().insert_session(exercise_session(anna, "arpeggio", 0.9499F)));
  ASSERT_TRUE(db().insert_session(exercise_session(anna, "hold", 1.0F)));
  // A later, weaker result must not lower the best of 1.0.
  ASSERT_TRUE(db().insert_session(exercise_session(anna, "hold", 0.99F)));
  ASSERT_TRUE(db().insert_session(song_session(anna, song_a, 100)));
  // One entry per exercise code, sorted by code. The song session adds none.
  EXPECT_EQ(db().exercise_bests(anna).value(),
            (std::vector<ExerciseBest>{{"arpeggio", 0.9499F}, {"hold", 1.0F}, {"sirens", 0.95F}}));
  EXPECT_EQ(db().passed_exercises(anna).value(), (std::vector<std::string>{"hold", "sirens"}));
  EXPECT_TRUE(db().passed_exercises(999).value().empty());
}

TEST_F(Sessions, PracticeSecondsUpsert) {
  // A day without a row reads as zero, not as an error.
  EXPECT_EQ(db().practice_seconds(anna, 20000).value(), 0.0);
  EXPECT_EQ(db().add_practice_seconds(anna, 20000, 30.0).value(), 30.0);
  // Returns the new total for the day, 30 + 45.5 = 75.5, not the amount just added.
  EXPECT_EQ(db().add_practice_seconds(anna, 20000, 45.5).value(), 75.5);
  EXPECT_EQ(db().add_practice_seconds(anna, 20000, -0.0).value(), 75.5);
  // Another day starts its own total and leaves day 20000 alone.
  EXPECT_EQ(db().add_practice_seconds(anna, 20001, 5.0).value(), 5.0);
  EXPECT_EQ(db().practice_seconds(anna, 20000).value(), 75.5);
  for (const double bad : {-1.0, std::nan(""), double(INFINITY)}) {
    EXPECT_EQ(error_of(db().add_practice_seconds(anna, 20000, bad)), StorageError::invalid("practice seconds"));
  }
  EXPECT_EQ(error_of(db().add_practice_seconds(999, 20000, 1.0)), StorageError::not_found());
  // None of the refused calls has changed the total.
  EXPECT_EQ(db().practice_seconds(anna, 20000).value(), 75.5);
}

TEST_F(Sessions, RangeRecordingAndHistory) {
  tarlumen::testing::LogCapture capture;
  ASSERT_TRUE(db().record_range(anna, 50, 70, 200));
  const auto recorded = capture.once("range recorded");
  EXPECT_EQ(recorded.target, "tarlumen_storage::progress");
  EXPECT_EQ(recorded.field("low"), "50");
  // Recorded second but with the earlier time 100. The saved range follows the order of the calls,
  // whereas history and first_range follow the measured time.
  ASSERT_TRUE(db().record_range(anna, 48, 72, 100));
  EXPECT_EQ(db().get_profile(anna).value().range, (NoteRange{48, 72})) << "the latest recording is the saved range";

  // A pair that would read back as no range is refused and the saved range stays.
  for (const auto& [low, high] : {std::pair<int, int>{60, 55}, {40, 130}}) {
    // 130 still fits in an unsigned 8-bit value, so the cast keeps it and the range check really
    // sees a number above 127.
    EXPECT_EQ(error_of(db().record_range(anna, static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(high), 300)),
              StorageError::invalid("vocal range"));
  }
  EXPECT_EQ(db().get_profile(anna).value().range, (NoteRange{48, 72}));
  EXPECT_EQ(error_of(db().record_range(999, 50, 60, 1)), StorageError::not_found());

  // Two rows added past the checks: a reversed pair at time 50, and a valid one that ties at time
  // 100 with the recorded 48 to 72 and has a later id.
  sql("INSERT INTO range_history (profile_id, measured_at, low, high) VALUES (" + std::to_string(anna) +
      ", 50, 60, 55), (" + std::to_string(anna) + ", 100, 40, 41)");
  EXPECT_EQ(db().range_history(anna).value(),
            (std::vector<RangeMeasurement>{{100, 48, 72}, {100, 40, 41}, {200, 50, 70}}))
      << "oldest first, equal times by id, unreadable rows left out";
  // The row at time 50 is the oldest but reversed, so it is passed over and the lower id at time
  // 100 wins.
  EXPECT_EQ(db().first_range(anna).value(), (NoteRange{48, 72}));
  EXPECT_EQ(db().first_range(999).value(), std::nullopt);
  // Two recorded and two raw rows: the refused pairs stored nothing, and reading leaves the
  // unreadable row in the table.
  EXPECT_EQ(sql_int("SELECT COUNT(*) FROM range_history"), 4);
}

TEST_F(Sessions, AchievementsUnlockOnce) {
  tarlumen::testing::LogCapture capture;
  // The value tells whether this call unlocked it. A repeat succeeds with false, logs nothing and
  // keeps the first time, 500 rather than 900.
  EXPECT_EQ(db().unlock_achievement(anna, "first_song", 500).value(), true);
  EXPECT_EQ(db().unlock_achievement(anna, "first_song", 900).value(), false);
  EXPECT_EQ(capture.count("achievement unlocked"), 1U);
  // ASSERT_TRUE on the result checks only that the call didn't fail, not the bool inside it.
  ASSERT_TRUE(db().unlock_achievement(anna, "b_streak", 100));
  ASSERT_TRUE(db().unlock_achievement(anna, "a_streak", 100));
  // Sorted by time, then by code: "a_streak" comes first although it was unlocked after
  // "b_streak".
  EXPECT_EQ(db().list_achievements(anna).value(),
            (std::vector<Achievement>{{"a_streak", 100}, {"b_streak", 100}, {"first_song", 500}}));
  EXPECT_EQ(error_of(db().unlock_achievement(anna, "", 1)), StorageError::invalid("achievement code"));
  EXPECT_EQ(error_of(db().unlock_achievement(999, "x", 1)), StorageError::not_found());
}

}  // namespace
}  // namespace tarlumen::storage
