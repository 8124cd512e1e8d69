// A whole library scan against a real database thread, and the library state that takes its
// replies.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "db_test_support.hpp"
#include "library/state.hpp"
#include "library_fixtures.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"
#include "workers/db_jobs.hpp"

namespace tarlumen::app::library {
namespace {

using namespace std::chrono_literals;
using testing::SongTree;
namespace fs = std::filesystem;

// Members are built in declaration order and destroyed in reverse: the storage is opened inside
// dir, and worker goes away before the directory it works in. Keep dir first and client after
// worker. Scans run on the test's own thread and reach the database through client, while the
// helpers ask worker directly.
struct ScanFixture : ::testing::Test {
  tarlumen::testing::TempDir dir;
  SongTree tree{dir.path() / "music"};
  workers::DbWorker worker = workers::DbWorker::start(app::testing::open_storage(dir), {});
  workers::DbClient client = worker.client();

  // ASSERT_TRUE needs a void function and returns only from this helper, so a root that cannot be
  // added is recorded as a failure but the calling test goes on.
  void add_root(const std::string& path) { ASSERT_TRUE(worker.call(workers::add_library_root_job(path, 1))); }
  // The flag and the progress live only for this call, which is enough because run_scan gives its
  // result before it returns. Passing true sets the flag before the scan starts, so the scan is
  // cancelled from its first check, not halfway.
  ScanReply scan(bool cancelled = false) {
    std::atomic<bool> cancel{cancelled};
    ScanProgress progress;
    return run_scan(std::nullopt, client, cancel, progress);
  }
  // Reads the rows back through the database thread, so a test can compare what is stored with
  // what a scan replied. The reply is dereferenced directly, so the worker must still be running.
  std::vector<std::string> stored_paths() {
    std::vector<std::string> paths;
    const auto songs = worker.call(workers::song_list_job(std::nullopt));
    for (const auto& s : *songs) paths.push_back(s.path);
    return paths;
  }
};

TEST_F(ScanFixture, ScanRescanTouchAndMissingRoot) {
  tree.song("a/one.txt", "One"), tree.song("b/two.txt", "Two");
  // Header lines and an end mark but no notes: the file is read, yields an error row and is not
  // counted as parsed, so three files give parsed 2 and errors 1.
  tree.file("bad.txt", "#TITLE:x\n#BPM:300\nE\n");
  add_root(tree.root().native());
  tarlumen::testing::LogCapture capture;
  auto first = scan();
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->songs.size(), 2u);
  ASSERT_EQ(first->errors.size(), 1u);
  EXPECT_EQ(first->errors[0].message, "bad.txt: song has no notes");
  EXPECT_EQ(first->summary.parsed, 2u);
  EXPECT_EQ(first->summary.errors, 1u);
  EXPECT_FALSE(first->summary.cancelled);
  EXPECT_TRUE(capture.once("library scan applied").field("summary").starts_with("ScanSummary {"));

  auto again = scan();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->summary.parsed, 0u) << "nothing changed, nothing is read";
  EXPECT_EQ(again->errors.size(), 1u) << "the failed file keeps its row without being read again";

  const auto one = tree.at("a/one.txt");
  // The order of the returned songs is not assumed: with two songs, if the first is not a/one.txt,
  // the second is.
  const std::string old_hash = first->songs[0].path == one.native() ? first->songs[0].hash : first->songs[1].hash;
  // Only the time moves, not the bytes. That alone makes the file count as changed, so parsed is 1
  // while b/two.txt and the failed file are left alone.
  tree.set_mtime(one, tree.mtime(one) + 2);
  auto touched = scan();
  ASSERT_TRUE(touched);
  EXPECT_EQ(touched->summary.parsed, 1u);
  for (const auto& s : touched->songs) {
    if (s.path == one.native()) {
      EXPECT_EQ(s.hash, old_hash) << "the same bytes give the same hash";
    }
  }

  // A root that is gone: one folder error, not stored, and its songs are marked missing.
  ASSERT_TRUE(worker.call(workers::remove_library_root_job(tree.root().native())));
  // The real root was removed first, so the missing folder is the only root and every song and
  // error below must come from it.
  add_root((dir.path() / "gone").native());
  auto gone = scan();
  ASSERT_TRUE(gone);
  EXPECT_TRUE(gone->songs.empty());
  ASSERT_EQ(gone->errors.size(), 1u);
  EXPECT_EQ(gone->errors[0].message, "folder cannot be read: entity not found");
  // An empty table also shows that the row for bad.txt, kept through the earlier scans, is gone by
  // now.
  EXPECT_TRUE(worker.call(workers::scan_errors_job())->empty()) << "folder errors are never stored";
}

// A damaged database can hold a blank or a relative root, which the folders dialog refuses: both
// are skipped with a warning, the real root is still walked, and nothing is read from the
// folder the program runs in.
TEST_F(ScanFixture, BlankAndRelativeRootsAreSkippedAndTheRealOneWalked) {
  tree.song("one.txt", "One");
  add_root(tree.root().native());
  const fs::path cwd = dir.path() / "cwd";
  fs::create_directories(cwd / "here");
  // Bait for the bad roots: resolved against the current folder, 'here' would find two.txt, and
  // '.' or a blank path would find three.txt as well.
  SongTree(cwd / "here").song("two.txt", "Two");
  SongTree(cwd).song("three.txt", "Three");
  // The rows are written with plain SQL on the database thread, past the job that normally adds a
  // root. The body returns success whatever the insert did; the count of 4 below, one real root
  // and three bad ones, is what proves the rows are there.
  ASSERT_TRUE(worker.call([](storage::Storage& storage) -> std::expected<void, storage::StorageError> {
    sqlite3_exec(storage.connection(), "INSERT INTO library_roots (path, added_at) VALUES ('', 0), ('here', 0), ('.', 0)",
                 nullptr, nullptr, nullptr);
    return {};
  }));
  ASSERT_EQ(worker.call(workers::library_roots_job())->size(), 4u);

  const fs::path previous = fs::current_path();
  fs::current_path(cwd);
  tarlumen::testing::LogCapture capture;
  auto scanned = scan();
  // The current folder belongs to the whole process. It is put back before the first ASSERT after
  // the scan, because a failing ASSERT leaves the test at once and later tests would then run in
  // this folder.
  fs::current_path(previous);
  ASSERT_TRUE(scanned) << scanned.error();
  EXPECT_EQ(stored_paths(), std::vector<std::string>{tree.at("one.txt").native()});
  EXPECT_TRUE(scanned->errors.empty());
  std::vector<std::string> skipped;
  for (const auto& r : capture.with_message("library folder is not usable")) {
    EXPECT_EQ(r.level, log::Level::Warn);
    skipped.push_back(r.field("path"));
  }
  // Compared as a list, so the warnings must also come in the order in which the roots were
  // inserted.
  EXPECT_EQ(skipped, (std::vector<std::string>{"", "here", "."}));
}

TEST_F(ScanFixture, ACancelledScanWritesNothing) {
  tree.song("one.txt");
  add_root(tree.root().native());
  // A complete scan first, so the database holds one row. The new song and the bad file added next
  // are changes that a cancelled scan must not store.
  ASSERT_TRUE(scan());
  tree.song("two.txt");
  tree.file("bad.txt", "nonsense");
  tarlumen::testing::LogCapture capture;
  auto cancelled = scan(true);
  // Cancelling is not a failure: the reply holds a value and only summary.cancelled tells it
  // apart.
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(cancelled->summary.cancelled);
  EXPECT_EQ(cancelled->summary.parsed, 0u);
  EXPECT_EQ(cancelled->songs.size(), 1u) << "the current rows come back";
  EXPECT_EQ(stored_paths(), std::vector<std::string>{tree.at("one.txt").native()});
  EXPECT_TRUE(worker.call(workers::scan_errors_job())->empty());
  EXPECT_EQ(capture.count("library scan cancelled, cache is left unchanged"), 1u);
}

TEST_F(ScanFixture, WithoutTheDatabaseThreadTheScanFailsAndTheJobLogsIt) {
  worker.shutdown();
  tarlumen::testing::LogCapture capture;
  ScanRequest request{std::nullopt, client};
  // The job is a plain callable and is run right here, without a task pool, so its reply and its
  // log records are complete when it returns.
  auto job = scan_job(std::move(request));
  auto reply = job();
  EXPECT_EQ(reply, std::unexpected(workers::WorkerError{workers::WorkerError::Kind::Internal, {}}));
  EXPECT_EQ(capture.once("task failed").field("error"), "internal error");
  EXPECT_EQ(capture.once("the database thread is not running").level, log::Level::Debug);
}

// --- the library state

// Holds the database thread inside a job until released, so replies stay pending.
struct Gate {
  // The job holds its own copy of the shared future. If a test leaves early without set_value,
  // destroying the promise also makes the future ready and wait() returns, so the database thread
  // is not left blocked when the fixture then stops the worker.
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
  workers::Body<void> job() {
    return [opened = opened](storage::Storage&) -> std::expected<void, storage::StorageError> {
      opened.wait();
      return {};
    };
  }
};

// Replies are taken only inside poll, on the test's thread, so something has to keep polling while
// the test waits. A timeout is recorded as a failure and the test continues.
template <typename Done>
void pump_until(LibraryState& state, workers::DbWorker& db, Done done) {
  EXPECT_TRUE(tarlumen::testing::wait_until("the library's replies", done, [&] { state.poll(db); }));
}

// A scan task whose reply the test sends itself.
struct ManualScan {
  // Optional so that a test can destroy the sender without sending, which is how a lost job looks
  // to the receiver. Each call of task() makes a new pair and replaces the sender, so one
  // ManualScan can serve several scans in turn.
  std::optional<workers::ReplySender<ScanReply>> sender;
  ScanTask task() {
    auto [tx, rx] = workers::make_reply<ScanReply>();
    sender.emplace(std::move(tx));
    return ScanTask{workers::TaskHandle<ScanReply>(std::move(rx)), std::make_shared<std::atomic<bool>>(false),
                    std::make_shared<ScanProgress>()};
  }
};

TEST_F(ScanFixture, StateLoadsOnceAndCountsEveryReplacement) {
  LibraryState state;
  state.request_songs(worker, std::nullopt);
  EXPECT_TRUE(state.songs.is_waiting());
  EXPECT_TRUE(state.scan_errors.is_waiting());
  pump_until(state, worker, [&] { return state.songs.is_loaded() && state.scan_errors.is_loaded(); });
  // One request brings two replies, songs and scan errors, yet the generation rises by one for the
  // pair. The extra poll that follows finds nothing new and must not raise it.
  EXPECT_EQ(state.generation, 1u);
  state.poll(worker);
  EXPECT_EQ(state.generation, 1u);

  // Loaded: a reload keeps the lists until its reply has come.
  state.request_songs(worker, std::nullopt);
  EXPECT_TRUE(state.reload);
  EXPECT_TRUE(state.songs.is_loaded());
  pump_until(state, worker, [&] { return !state.reload; });
  EXPECT_EQ(state.generation, 2u);
}

TEST_F(ScanFixture, ARequestDuringTheFirstLoadAbandonsIt) {
  LibraryState state;
  Gate gate;
  // The gate occupies the database thread first, so neither pair of replies can arrive before the
  // second request is made.
  worker.request(gate.job());
  state.request_songs(worker, std::nullopt);
  state.request_songs(worker, std::nullopt);  // the first pair of replies is dropped unread
  gate.open.set_value();
  pump_until(state, worker, [&] { return state.songs.is_loaded() && state.scan_errors.is_loaded(); });
  // More polls give replies of the abandoned pair a chance to show up. Had they been taken as
  // well, the generation would have passed 1.
  for (int i = 0; i < 20; ++i) state.poll(worker);
  EXPECT_EQ(state.generation, 1u);
}

TEST_F(ScanFixture, AFailedFirstLoadRaisesTheGeneration) {
  LibraryState state;
  worker.shutdown();
  tarlumen::testing::LogCapture capture;
  state.request_songs(worker, std::nullopt);
  // Two records for one call: the songs and the scan errors are requested separately, and both
  // requests fail.
  EXPECT_EQ(capture.count("the database thread is not running"), 2u);
  state.poll(worker);
  ASSERT_TRUE(state.songs.is_failed());
  // The extra parentheses are needed: the preprocessor splits macro arguments at commas inside
  // braces, but not inside parentheses.
  EXPECT_EQ(*state.songs.error(), (workers::WorkerError{workers::WorkerError::Kind::Internal, {}}));
  // A failure replaces the waiting state too, so it raises the generation just as a loaded list
  // does.
  EXPECT_EQ(state.generation, 1u);
  state.request_songs(worker, std::nullopt);  // Retry: loading again, and failing again
  state.poll(worker);
  EXPECT_TRUE(state.songs.is_failed());
  EXPECT_EQ(state.generation, 2u);
}

TEST_F(ScanFixture, AScanResultReplacesTheListsAndAsksAgainForAPendingReload) {
  LibraryState state;
  state.request_songs(worker, 7);
  pump_until(state, worker, [&] { return state.songs.is_loaded() && state.scan_errors.is_loaded(); });
  const auto loaded_at = state.generation;

  Gate gate;
  worker.request(gate.job());
  state.request_songs(worker, 7);  // a reload (say after a saved attempt) waits behind the gate
  ManualScan manual;
  state.scan_task = manual.task();
  ScanResult result;
  // Blank rows will do, since only their number matters. The database is empty, so two songs can
  // come only from the scan and none only from the reload.
  result.songs.resize(2);
  result.errors.resize(1);
  result.summary.songs_total = 2;
  manual.sender->send(result);
  // poll hands back a scan's error, so nullopt here means that the scan succeeded.
  EXPECT_EQ(state.poll(worker), std::nullopt);
  EXPECT_FALSE(state.scan_task);
  EXPECT_EQ(state.songs.value()->size(), 2u);
  EXPECT_EQ(state.scan_errors.value()->size(), 1u);
  ASSERT_TRUE(state.last_scan);
  EXPECT_EQ(state.last_scan->songs_total, 2u);
  EXPECT_EQ(state.generation, loaded_at + 1);
  ASSERT_TRUE(state.reload) << "the dropped reload is asked for again";
  EXPECT_EQ(state.reload->profile, 7);

  gate.open.set_value();
  pump_until(state, worker, [&] { return !state.reload; });
  // If the first load left the generation at 1, the scan result makes it 2 and the repeated reload
  // 3. The reload that was dropped behind the gate adds nothing, even though its job still runs
  // once the gate opens.
  EXPECT_EQ(state.generation, loaded_at + 2);
  EXPECT_TRUE(state.songs.value()->empty()) << "the fresh reload's lists are the database's";
}

TEST_F(ScanFixture, AFailedOrLostScanKeepsTheLists) {
  LibraryState state;
  state.request_songs(worker, std::nullopt);
  pump_until(state, worker, [&] { return state.songs.is_loaded(); });
  const auto generation = state.generation;
  ManualScan manual;
  state.scan_task = manual.task();
  // Nothing has been sent yet: a scan that is still running gives no error, and the task stays in
  // place for the next poll.
  EXPECT_EQ(state.poll(worker), std::nullopt);
  manual.sender->send(std::unexpected(workers::WorkerError{workers::WorkerError::Kind::Database, {}}));
  EXPECT_EQ(state.poll(worker), (workers::WorkerError{workers::WorkerError::Kind::Database, {}}));
  EXPECT_FALSE(state.scan_task);
  state.scan_task = manual.task();
  manual.sender.reset();  // the job was lost
  EXPECT_EQ(state.poll(worker), (workers::WorkerError{workers::WorkerError::Kind::Internal, {}}));
  EXPECT_TRUE(state.songs.is_loaded());
  // Neither failure touched the lists, so the generation stays where the load left it and no
  // summary is recorded.
  EXPECT_EQ(state.generation, generation);
  EXPECT_FALSE(state.last_scan);
}

}  // namespace
}  // namespace tarlumen::app::library
