// The database jobs run through a real database thread: what each writes, what it replies,
// and that failed jobs leave nothing half-written.
#include "workers/db_jobs.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

#include "attempt_builder.hpp"
#include "db_test_support.hpp"
#include "game/finish.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::app::workers {
namespace {

using tarlumen::testing::TempDir;
using storage::NewSession;
using storage::SessionMode;
using tarlumen::testing::LogCapture;
using workers::DbWorker;

// Lambdas below name this return type because they return both an error and a value (or `{}`), and
// a lambda cannot deduce one type from those.
template <typename T>
using Result = std::expected<T, StorageError>;

// Builds just the error side. A std::expected compares directly with a std::unexpected, so one
// helper checks replies of every value type, and a reply that holds a value compares unequal.
const std::unexpected<WorkerError> failed(WorkerError::Kind kind) { return std::unexpected(WorkerError{kind, {}}); }

IndexedSong indexed(std::string path, std::string title) {
  IndexedSong song;
  song.path = std::move(path);
  // Reads song.path because the parameter was moved from two lines up. Deriving the hash from the
  // path keeps songs with different paths distinct: "/music/a.txt" gives "h:/music/a.txt".
  song.hash = "h:" + song.path;
  song.format = "ultrastar";
  song.title = std::move(title);
  song.artist = "Artist";
  song.duration = 180.0;
  song.difficulty = 3;
  song.file_size = 100;
  song.file_mtime = 1700000000;
  return song;
}

// The start time is the same for every session built here; a test that needs distinct times
// overwrites started_at afterwards.
NewSession song_session(std::int64_t profile, std::int64_t song_id, std::string difficulty, std::uint32_t score) {
  NewSession s;
  s.profile = profile;
  s.mode = SessionMode::Song;
  s.song_id = song_id;
  s.difficulty = std::move(difficulty);
  s.started_at = 2000;
  s.duration_s = 120.0;
  s.score = score;
  s.accuracy = 0.5F;
  return s;
}

// Gives each test its own database file and a worker running on it. A test goes through the worker
// even for direct reads and writes, so the connection is used on the database thread.
class DbJobsTest : public ::testing::Test {
 protected:
  DbJobsTest() : worker_(DbWorker::start(app::testing::open_storage(dir_), Repaint())) {}

  // Posts a job, or a plain lambda taking Storage&, and blocks until its reply is back. Because of
  // that wait, the lambdas may capture the test's locals by reference.
  template <typename F>
  auto run(F body) {
    return worker_.call(std::move(body));
  }

  std::optional<std::string> active_profile_entry() {
    auto entry = run([](Storage& s) { return s.get_app_state(kActiveProfileKey); });
    EXPECT_TRUE(entry) << entry.error();
    // A failed read and a missing entry both come back as nullopt; the EXPECT above is what tells
    // them apart, since it has already failed the test in the first case.
    return entry ? *entry : std::nullopt;
  }

  // Creating a profile also makes it the active one, so after several calls the last created is
  // active. On failure the test is marked failed and 0 is returned.
  std::int64_t new_profile(const char* name) {
    auto change = run(create_profile_job(name, 1000));
    EXPECT_TRUE(change) << change.error();
    return change ? std::get<ProfileActivated>(*change).profile.id : 0;
  }

  // One scanned song; returns its id.
  std::int64_t add_song(const char* path) {
    ScanApply scan;
    scan.songs.push_back(indexed(path, "Song"));
    scan.roots = {"/music"};
    scan.now = 5000;
    auto lists = run(apply_scan_job(scan));
    EXPECT_TRUE(lists) << lists.error();
    // After a failed scan the loop runs over an empty vector, so control reaches the ADD_FAILURE
    // below instead of reading a missing value. FAIL() could not be used there, because it returns
    // nothing from a function that must return an id.
    for (const auto& row : lists ? lists->songs : std::vector<SongRow>{}) {
      if (row.path == path) return row.id;
    }
    ADD_FAILURE() << "song not listed";
    return 0;
  }

  // Must stay declared before worker_: the constructor opens the database inside this directory,
  // and members are destroyed in reverse order, so the worker goes before the directory does.
  TempDir dir_;
  LogCapture capture_;
  DbWorker worker_;
};

TEST_F(DbJobsTest, CreateProfileCommitsRowAndActiveEntryTogetherOrNeither) {
  auto created = run(create_profile_job("Anna", 1000));
  ASSERT_TRUE(created) << created.error();
  const auto& anna = std::get<ProfileActivated>(*created).profile;
  EXPECT_EQ(anna.name, "Anna");
  EXPECT_EQ(active_profile_entry(), std::to_string(anna.id));

  // A taken name: the error text, and neither a second row nor a changed active entry.
  ASSERT_TRUE(run(select_profile_job(anna.id)));
  EXPECT_EQ(run(create_profile_job("Anna", 2000)), failed(WorkerError::Kind::DuplicateName));
  EXPECT_EQ(run(profile_list_job())->size(), 1U);
  EXPECT_EQ(active_profile_entry(), std::to_string(anna.id));

  // Inside an open transaction it refuses and writes nothing.
  auto nested = run([](Storage& s) {
    // The job is invoked in place with the transaction's own Storage instead of being posted,
    // which is how it meets a transaction that is already open.
    return s.transaction([](Storage& tx) { return create_profile_job("Boris", 3000)(tx); });
  });
  EXPECT_EQ(nested, failed(WorkerError::Kind::Invalid));
  // The reply carries just the kind; the detail goes to the log. The last record is taken because
  // the duplicate name above has already logged a failure of its own.
  EXPECT_EQ(capture_.with_message("db job failed").back().field("error"), "invalid value: nested transaction");
  EXPECT_EQ(run(profile_list_job())->size(), 1U);
}

TEST_F(DbJobsTest, CreateProfileOnAFreshDatabaseLeavesNoEntryWhenRefused) {
  // A name made of blanks alone counts as invalid. With no earlier profile, a half-finished
  // creation would show up as an active entry where none is expected.
  EXPECT_EQ(run(create_profile_job("   ", 1000)), failed(WorkerError::Kind::Invalid));
  EXPECT_EQ(active_profile_entry(), std::nullopt);
  EXPECT_TRUE(run(profile_list_job())->empty());
}

TEST_F(DbJobsTest, ProfileChangesOfSelectRenameAndDelete) {
  const auto first = new_profile("Anna");
  const auto second = new_profile("Boris");
  EXPECT_EQ(active_profile_entry(), std::to_string(second));

  auto selected = run(select_profile_job(first));
  ASSERT_TRUE(selected);
  EXPECT_EQ(std::get<ProfileActivated>(*selected).profile.name, "Anna");
  EXPECT_EQ(active_profile_entry(), std::to_string(first));

  // Only two profiles exist, so 999 matches none. The active entry must still name the first
  // profile afterwards.
  EXPECT_EQ(run(select_profile_job(999)), failed(WorkerError::Kind::NotFound));
  EXPECT_EQ(active_profile_entry(), std::to_string(first));

  // The reply carries the name as stored: without the blanks around it.
  auto renamed = run(rename_profile_job(first, " \t Вера\xE2\x80\x83 "));
  ASSERT_TRUE(renamed) << renamed.error();
  const auto& change = std::get<ProfileRenamed>(*renamed);
  EXPECT_EQ(change.id, first);
  // Trimming covers more than ASCII: the name went in with a space and a tab before it and, after
  // it, an em space (the bytes E2 80 83) and a space.
  EXPECT_EQ(change.name, "Вера");
  EXPECT_EQ(run([first](Storage& s) { return s.get_profile(first); })->name, "Вера");
  // Relies on "Boris" still existing, so this check has to come before the delete below.
  EXPECT_EQ(run(rename_profile_job(first, "Boris")), failed(WorkerError::Kind::DuplicateName));

  auto deleted = run(delete_profile_job(second));
  ASSERT_TRUE(deleted);
  EXPECT_TRUE(std::holds_alternative<ProfileDeleted>(*deleted));
  EXPECT_EQ(run(profile_list_job())->size(), 1U);
}

// The profile is read, then writing the active entry fails (the disk refuses it): the reply
// is the error and the active profile stays the one before.
TEST_F(DbJobsTest, SelectProfileFailingAfterItsReadKeepsTheActiveProfile) {
  const auto first = new_profile("Anna");
  const auto second = new_profile("Boris");
  // The triggers are added after both profiles exist, because creating a profile writes app_state
  // too and would be refused. TEMP triggers belong to one connection, so they are created on the
  // one the jobs use.
  ASSERT_TRUE(run([](Storage& s) -> Result<void> {
    // Both INSERT and UPDATE are refused, so the write fails whichever statement stores the entry.
    // Reads are untouched, which lets the last check still fetch the active entry.
    const char* refuse =
        "CREATE TEMP TRIGGER refuse_insert BEFORE INSERT ON app_state BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
        "CREATE TEMP TRIGGER refuse_update BEFORE UPDATE ON app_state BEGIN SELECT RAISE(ABORT, 'disk full'); END;";
    if (sqlite3_exec(s.connection(), refuse, nullptr, nullptr, nullptr) != SQLITE_OK) {
      return std::unexpected(StorageError::db("cannot add the triggers"));
    }
    return {};
  }));
  EXPECT_EQ(run(select_profile_job(first)), failed(WorkerError::Kind::Database));
  EXPECT_NE(capture_.with_message("db job failed").back().field("error").find("disk full"), std::string::npos);
  EXPECT_EQ(active_profile_entry(), std::to_string(second));
}

TEST_F(DbJobsTest, PrestartWithAndWithoutProfile) {
  const auto profile = new_profile("Anna");
  const auto song = add_song("/music/a.txt");
  ASSERT_TRUE(run([&](Storage& s) { return s.insert_session(song_session(profile, song, "medium", 7000)); }));

  auto anonymous = run(prestart_job(std::nullopt, song));
  ASSERT_TRUE(anonymous) << anonymous.error();
  EXPECT_EQ(anonymous->song.id, song);
  // A session for this song exists, but without a profile there is nobody to have a best score.
  // The leaderboards below are filled all the same.
  for (const auto& best : anonymous->best_scores) EXPECT_FALSE(best);
  EXPECT_TRUE(anonymous->leaderboards[0].empty());
  ASSERT_EQ(anonymous->leaderboards[1].size(), 1U);  // "medium", in the order easy, medium, hard
  EXPECT_EQ(anonymous->leaderboards[1][0].score, 7000U);
  EXPECT_TRUE(anonymous->leaderboards[2].empty());

  auto own = run(prestart_job(profile, song));
  ASSERT_TRUE(own);
  EXPECT_EQ(own->best_scores[0], std::nullopt);
  EXPECT_EQ(own->best_scores[1], 7000U);
  EXPECT_EQ(own->best_scores[2], std::nullopt);

  EXPECT_EQ(run(prestart_job(profile, song + 100)), failed(WorkerError::Kind::NotFound));
}

TEST_F(DbJobsTest, SettingsCalibrationAndPracticeRoundTrip) {
  const auto profile = new_profile("Anna");
  // The fresh database holds one profile, so the next id belongs to nobody and the save must
  // report that instead of succeeding without a row.
  EXPECT_EQ(run(save_settings_job(profile + 1, R"({"theme":"dark"})")), failed(WorkerError::Kind::NotFound));
  ASSERT_TRUE(run(save_settings_job(profile, R"({"theme":"dark"})")));
  EXPECT_EQ(run([profile](Storage& s) { return s.get_profile(profile); })->settings_json, R"({"theme":"dark"})");

  // Missing calibration is a successful reply with both values empty, not a NotFound error.
  auto nothing = run(calibration_job(profile, "sdl:mic", "sdl:out"));
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(nothing->noise_gate_dbfs);
  EXPECT_FALSE(nothing->latency_ms);
  // The noise gate is saved for the microphone alone, the latency for the pair of microphone and
  // output; the one read below returns both.
  ASSERT_TRUE(run(save_noise_gate_job(profile, "sdl:mic", -45.5F, 100)));
  ASSERT_TRUE(run(save_latency_job(profile, "sdl:mic", "sdl:out", 120.0, 100)));
  auto saved = run(calibration_job(profile, "sdl:mic", "sdl:out"));
  ASSERT_TRUE(saved);
  // Exact comparison works because -45.5 and 120.0 have exact binary forms, so storing them in
  // another floating-point width would not change them.
  EXPECT_EQ(saved->noise_gate_dbfs, -45.5F);
  EXPECT_EQ(saved->latency_ms, 120.0);

  EXPECT_EQ(run(practice_today_job(profile, 20000)), 0.0);
  ASSERT_TRUE(run(save_range_job(profile, 48, 72, 300)));
  // The low note 80 lies above the high note 40, so the range is refused, and the progress read
  // below must list just the 48 to 72 one.
  EXPECT_EQ(run(save_range_job(profile, 80, 40, 300)), failed(WorkerError::Kind::Invalid));
  auto progress = run(progress_job(profile));
  ASSERT_TRUE(progress);
  ASSERT_EQ(progress->ranges.size(), 1U);
  EXPECT_EQ(progress->ranges[0].low, 48);
  EXPECT_TRUE(progress->history.empty());
}

TEST_F(DbJobsTest, HistoryPagesAndExerciseBests) {
  const auto profile = new_profile("Anna");
  const auto song = add_song("/music/a.txt");
  ASSERT_TRUE(run([&](Storage& s) -> Result<void> {
    for (int i = 0; i < 53; ++i) {
      auto session = song_session(profile, song, "easy", 100);
      // A different start time for each session, from 1000 to 1052, avoids ties between the song
      // sessions.
      session.started_at = 1000 + i;
      if (auto inserted = s.insert_session(session); !inserted) return std::unexpected(inserted.error());
    }
    NewSession exercise;
    exercise.profile = profile;
    exercise.mode = SessionMode::Exercise;
    exercise.exercise_code = "hold_c4";
    exercise.difficulty = "easy";
    exercise.accuracy = 0.75F;
    if (auto inserted = s.insert_session(exercise); !inserted) return std::unexpected(inserted.error());
    return {};
  }));
  EXPECT_EQ(run(history_page_job(profile, 0))->size(), 50U);
  // The second argument is the number of rows to skip, not a page number. 53 song sessions and 1
  // exercise make 54 rows: the first page holds 50, and skipping 50 leaves 4.
  EXPECT_EQ(run(history_page_job(profile, 50))->size(), 4U);
  EXPECT_EQ(run(progress_job(profile))->history.size(), 50U);
  auto bests = run(exercise_bests_job(profile));
  ASSERT_TRUE(bests);
  // The 53 song sessions must not appear among the exercise bests, which leaves the single
  // exercise.
  ASSERT_EQ(bests->size(), 1U);
  EXPECT_EQ((*bests)[0].code, "hold_c4");
}

TEST_F(DbJobsTest, LibraryRootsAndTheFullErrorTextInTheLog) {
  EXPECT_EQ(run(add_library_root_job("", 10)), failed(WorkerError::Kind::Invalid));
  EXPECT_EQ(capture_.once("db job failed").field("error"), "invalid value: library root");

  ASSERT_TRUE(run(add_library_root_job("/music", 10)));
  ASSERT_TRUE(run(add_library_root_job("/music", 20)));  // already a root: success, nothing changes
  EXPECT_EQ(run(library_roots_job()), std::vector<std::string>{"/music"});
  ASSERT_TRUE(run(remove_library_root_job("/music")));
  EXPECT_TRUE(run(library_roots_job())->empty());
}

TEST_F(DbJobsTest, ScanJobsApplyReadAndReload) {
  ASSERT_TRUE(run(add_library_root_job("/music", 10)));
  ScanApply scan;
  scan.songs = {indexed("/music/a.txt", "A"), indexed("/music/b.txt", "B")};
  scan.failed = {ScanError{"/music/bad.txt", "broken", 5, 6}};
  scan.roots = {"/music"};
  scan.now = 100;
  auto applied = run(apply_scan_job(scan));
  ASSERT_TRUE(applied) << applied.error();
  EXPECT_EQ(applied->songs.size(), 2U);
  EXPECT_EQ(applied->scan_errors, scan.failed);

  auto index = run(scan_index_job());
  ASSERT_TRUE(index);
  EXPECT_EQ(index->roots, std::vector<std::string>{"/music"});
  EXPECT_EQ(index->known_files.size(), 3U);  // failed files are known too
  EXPECT_EQ(index->known_files.at("/music/a.txt").file_size, 100U);

  // A cancelled scan only reads the lists again.
  auto reloaded = run(library_reload_job(std::nullopt));
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->songs.size(), 2U);
  EXPECT_EQ(reloaded->scan_errors, scan.failed);
  EXPECT_EQ(run(song_list_job(std::nullopt))->size(), 2U);
  EXPECT_EQ(run(scan_errors_job())->size(), 1U);
  EXPECT_EQ(run(scan_index_job())->known_files.size(), 3U);

  // Works on a copy with one path emptied; the second song is still valid, yet the whole scan is
  // refused as invalid.
  ScanApply bad = scan;
  bad.songs[0].path.clear();
  EXPECT_EQ(run(apply_scan_job(bad)), failed(WorkerError::Kind::Invalid));
}

// Reading the lists fails after the scan was committed: the reply is the error, and the
// scan stays applied for the next reload.
TEST_F(DbJobsTest, ApplyScanFailingWhileReadingAfterItsCommitKeepsTheScan) {
  struct Refusal {
    bool committed = false;
  };
  // Static because SQLite takes plain function pointers: a lambda with captures does not convert
  // to one, while a captureless lambda can still use a static.
  static Refusal refusal;
  // A static keeps its value when the test is repeated in the same process, so the flag is cleared
  // before the hooks go in.
  refusal = {};
  ASSERT_TRUE(run([](Storage& s) -> Result<void> {
    sqlite3_commit_hook(
        s.connection(),
        [](void*) {
          refusal.committed = true;
          // Zero lets the commit proceed; any other value would make SQLite turn it into a
          // rollback.
          return 0;
        },
        nullptr);
    // Once the scan has committed, no query may read anything.
    sqlite3_set_authorizer(
        s.connection(),
        [](void*, int action, const char*, const char*, const char*, const char*) {
          // SQLite asks this while compiling a statement. Until the flag is set everything is
          // allowed, so the scan can do its own work; afterwards each SELECT is denied and the
          // reading of the lists fails.
          return refusal.committed && action == SQLITE_SELECT ? SQLITE_DENY : SQLITE_OK;
        },
        nullptr);
    return {};
  }));
  ScanApply scan;
  scan.songs = {indexed("/music/a.txt", "A"), indexed("/music/b.txt", "B")};
  scan.roots = {"/music"};
  scan.now = 100;
  EXPECT_EQ(run(apply_scan_job(scan)), failed(WorkerError::Kind::Database));
  // Shows that a commit was reached, so the error did not simply come from a scan that stopped
  // earlier.
  EXPECT_TRUE(refusal.committed);
  // Both callbacks must go before the reload: the flag is still true, and the authorizer would
  // deny the reload's queries as well.
  ASSERT_TRUE(run([](Storage& s) -> Result<void> {
    sqlite3_set_authorizer(s.connection(), nullptr, nullptr);
    sqlite3_commit_hook(s.connection(), nullptr, nullptr);
    return {};
  }));
  auto reloaded = run(library_reload_job(std::nullopt));
  ASSERT_TRUE(reloaded) << reloaded.error();
  EXPECT_EQ(reloaded->songs.size(), 2U);
}

TEST_F(DbJobsTest, BarrierRepliesAfterEverythingPostedBeforeIt) {
  std::vector<workers::DbReply<std::vector<Profile>>> earlier;
  for (int i = 0; i < 5; ++i) earlier.push_back(worker_.request(profile_list_job()));
  auto barrier = worker_.request(barrier_job());
  std::optional<Reply<void>> done;
  while (!(done = barrier.poll())) std::this_thread::yield();
  EXPECT_TRUE(*done);
  // Polled once without waiting: jobs run in posting order, so when the barrier has answered,
  // these five replies must already be there.
  for (auto& reply : earlier) EXPECT_TRUE(reply.poll().has_value());
  EXPECT_EQ(capture_.count("db job failed"), 0U);
}

// Stand-ins for the singing session's records: the job must move them whole, never read them.
struct FakeAttempt {
  std::unique_ptr<int> marker;
};
struct FakeOutcome {
  int xp = 0;
  bool inside_transaction = false;
};

TEST_F(DbJobsTest, SaveAttemptForwardsTheAttemptAndRepliesTheOutcomeWhole) {
  // Shared because `save` is copied into both jobs; every copy then counts in the same integer.
  auto calls = std::make_shared<int>(0);
  auto save = [calls](Storage& storage, FakeAttempt&& attempt) -> Result<FakeOutcome> {
    ++*calls;
    // A negative marker selects the failing path, which returns before a transaction is opened.
    if (*attempt.marker < 0) return std::unexpected(StorageError::not_found());
    return storage.transaction([&](Storage& tx) -> Result<FakeOutcome> {
      return FakeOutcome{*attempt.marker, tx.in_transaction()};
    });
  };
  auto outcome = run(save_attempt_job(FakeAttempt{std::make_unique<int>(120)}, save));
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcome->xp, 120);
  EXPECT_TRUE(outcome->inside_transaction);

  EXPECT_EQ(run(save_attempt_job(FakeAttempt{std::make_unique<int>(-1)}, save)), failed(WorkerError::Kind::NotFound));
  // One call for the success and one for the failure: a failed save is not tried again.
  EXPECT_EQ(*calls, 2);
}

TEST_F(DbJobsTest, SavesTwoSixMinuteAttemptsAndTheSecondCountsTheDay) {
  const std::int64_t profile = new_profile("Anna");
  const std::int64_t song = add_song("/music/one.txt");
  // Drops the records of the setup above, so the counts below cover the two saves alone.
  capture_.clear();

  auto first = run(save_attempt_job(testing::song_attempt(profile, song, 7000, 360.0), finish::save_attempt));
  ASSERT_TRUE(first) << first.error();
  // The first attempt brings the day to 360 s, which is not yet enough to count it. The second
  // brings it to 720 s, and then the day counts and the streak starts at 1.
  EXPECT_FALSE(first->day_counted_now);
  EXPECT_EQ(first->streak_days, 0U);
  EXPECT_EQ(first->xp, 70U);
  EXPECT_TRUE(first->is_record);
  EXPECT_EQ(first->new_achievements, std::vector<goals::AchievementId>{goals::AchievementId::FirstSong});
  EXPECT_EQ(capture_.count("session persisted"), 1U);

  auto second = run(save_attempt_job(testing::song_attempt(profile, song, 6500, 360.0), finish::save_attempt));
  ASSERT_TRUE(second) << second.error();
  EXPECT_TRUE(second->day_counted_now);
  EXPECT_EQ(second->streak_days, 1U);
  EXPECT_FALSE(second->is_record);
  EXPECT_EQ(second->previous_best, 7000U);
  EXPECT_TRUE(second->new_achievements.empty());
  // The scores 7000 and 6500 earn 70 and 65 XP, so the total is 135.
  EXPECT_EQ(second->profile.xp_total, 135U);
  EXPECT_EQ(second->profile.streak, (storage::StreakState{1, testing::kTestDay, std::nullopt}));
  EXPECT_EQ(capture_.count("session persisted"), 2U);
  EXPECT_EQ(capture_.with_message("session persisted")[1].field("day_counted_now"), "true");

  auto sessions = run(history_page_job(profile, 0));
  ASSERT_TRUE(sessions);
  ASSERT_EQ(sessions->size(), 2U);
  // Checks the sum instead of each row, so the result does not depend on the order in which the
  // two sessions are listed.
  EXPECT_EQ((*sessions)[0].xp + (*sessions)[1].xp, 135U);
  auto progress = run(progress_job(profile));
  ASSERT_TRUE(progress);
  ASSERT_EQ(progress->achievements.size(), 1U);
  EXPECT_EQ(progress->achievements[0].code, "first_song");
  EXPECT_EQ(run(practice_today_job(profile, testing::kTestDay)), 720.0);

  // A failed save replies the storage's text.
  ASSERT_TRUE(run(delete_profile_job(profile)));
  EXPECT_EQ(run(save_attempt_job(testing::song_attempt(profile, song, 6500, 360.0), finish::save_attempt)),
            failed(WorkerError::Kind::NotFound));
}

}  // namespace
}  // namespace tarlumen::app::workers
