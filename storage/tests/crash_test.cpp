// Crash safety: a child process saves attempts in a loop and is killed with SIGKILL at a random
// moment, several times; every attempt whose commit returned must survive, and the file stays sound.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "support.hpp"
#include "tarlumen/core/log.hpp"

namespace tarlumen::storage {
namespace {

using testing::TempFolder;

// Saves attempts shaped like the end of a song until killed; reports each committed id.
[[noreturn]] void save_attempts_forever(const std::filesystem::path& path, std::int64_t profile, std::int64_t song,
                                        int report_fd) {
  log::set_sinks({});
  // The child opens a connection of its own, since a SQLite connection must not be carried across
  // fork(). The parent closes its first one before forking for the same reason.
  auto db = Storage::open(path);
  // _exit skips the exit handlers and stdio buffers copied from the parent. The codes 2, 3 and 4
  // tell the failing stage apart in the wait status.
  if (!db) _exit(2);
  for (std::int64_t i = 0;; ++i) {
    auto id = db->transaction([&](Storage& s) -> std::expected<std::int64_t, StorageError> {
      // The remainder keeps the score within 0 to 10000: i = 10000 gives 10000 and i = 10001
      // starts again at 0.
      auto session = testing::song_session(profile, song, static_cast<std::uint32_t>(i % 10001), i);
      auto inserted = s.insert_session(session);
      if (!inserted) return inserted;
      if (auto added = s.add_practice_seconds(profile, static_cast<std::int32_t>(i % 7), 1.5); !added) {
        return std::unexpected(added.error());
      }
      // The codes repeat after 50 rounds and again in each new child, so unlocking one a second
      // time must succeed, or the child would leave with 3.
      if (auto unlocked = s.unlock_achievement(profile, "code" + std::to_string(i % 50), i); !unlocked) {
        return std::unexpected(unlocked.error());
      }
      return inserted;
    });
    if (!id) _exit(3);
    const std::int64_t value = *id;
    // Written after the commit has returned, so a reported id is a committed one. Eight bytes go
    // into a pipe in one piece, so the kill can't leave half an id.
    if (write(report_fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) _exit(4);
  }
}

TEST(CrashSafety, KilledWriterLosesNoCommittedSession) {
  TempFolder folder;
  const auto path = folder.path() / "tarlumen.db";
  std::int64_t profile = 0;
  std::int64_t song = 0;
  {
    auto db = Storage::open(path);
    ASSERT_TRUE(db);
    profile = db->create_profile("Anna", 1).value().id;
    ASSERT_TRUE(db->apply_scan({testing::song("/m/a.txt")}, {}, {}, {"/m"}, 1));
    song = db->list_songs(std::nullopt).value().front().id;
  }

  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<int> delay_ms(1, 40);
  std::set<std::int64_t> committed;
  for (int round = 0; round < 6; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      save_attempts_forever(path, profile, song, fds[1]);
    }
    // The parent must drop its copy of the write end, or the draining loop below would never see
    // the end of the pipe.
    close(fds[1]);
    std::int64_t id = 0;
    // The first report shows the child is writing; then kill it at a random moment.
    ASSERT_EQ(read(fds[0], &id, sizeof id), static_cast<ssize_t>(sizeof id)) << "child failed to start";
    committed.insert(id);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(rng)));
    kill(child, SIGKILL);
    int status = 0;
    // Once the child is reaped nothing more can be written, and the ids still in the pipe can be
    // drained.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that left through _exit fails here, with its code in the printed status.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended early, status " << status;
    while (read(fds[0], &id, sizeof id) == static_cast<ssize_t>(sizeof id)) committed.insert(id);
    close(fds[0]);
  }

  // The last child died without closing the database, so this open has to recover what its
  // write-ahead log holds.
  auto db = Storage::open(path);
  ASSERT_TRUE(db) << db.error().message();
  EXPECT_EQ(testing::query_text(db->connection(), "PRAGMA integrity_check"), "ok");
  std::set<std::int64_t> stored;
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db->connection(), "SELECT id FROM sessions", -1, &stmt, nullptr), SQLITE_OK);
  while (sqlite3_step(stmt) == SQLITE_ROW) stored.insert(sqlite3_column_int64(stmt, 0));
  sqlite3_finalize(stmt);
  std::size_t lost = 0;
  // Checks one direction only: a kill between commit and report leaves a stored id that was not
  // reported, which is fine.
  for (const auto id : committed) lost += stored.count(id) == 0 ? 1 : 0;
  EXPECT_EQ(lost, 0U) << "of " << committed.size() << " committed sessions";
  // Six rounds give at least six ids, the first report of each. More than six proves that some
  // child was killed further into its loop.
  EXPECT_GT(committed.size(), 6U);
}

}  // namespace
}  // namespace tarlumen::storage
