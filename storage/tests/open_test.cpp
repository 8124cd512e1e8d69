// Opening, migrating and reopening the database file; refused versions; the transaction wrappers.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::storage {
namespace {

using testing::StorageTest;
using testing::TempFolder;

// Makes a raw SQLite file with one table of one row and the given user_version.
void make_raw_file(const std::filesystem::path& path, std::int64_t version, const char* extra_sql = "") {
  // Goes through the C API so that the file has none of the program's own tables. A failed ASSERT
  // ends just this helper, and the calling test goes on.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  testing::exec(db, "CREATE TABLE keep (x INTEGER); INSERT INTO keep VALUES (42);");
  testing::exec(db, extra_sql);
  testing::exec(db, "PRAGMA user_version = " + std::to_string(version));
  sqlite3_close(db);
}

// Reads the file in binary mode, so two results can be compared byte for byte.
std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The two folders above the file don't exist yet. The first open makes them and migrates from 0 to
// 1; the second finds version 1 and has nothing to migrate.
TEST(Open, CreatesFolderTreeAndMigratesOnceThenReopensWithoutMigrating) {
  TempFolder folder;
  const auto path = folder.path() / "a" / "b" / "tarlumen.db";
  {
    tarlumen::testing::LogCapture capture;
    auto db = Storage::open(path);
    ASSERT_TRUE(db) << db.error().message();
    const auto applied = capture.once("migration applied");
    EXPECT_EQ(applied.target, "tarlumen_storage::migrations");
    EXPECT_EQ(applied.field("from"), "0");
    EXPECT_EQ(applied.field("to"), "1");
    EXPECT_EQ(capture.once("database opened").field("schema_version"), "1");
    EXPECT_EQ(db->schema_version().value(), 1);
    EXPECT_EQ(testing::query_text(db->connection(), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(testing::query_int(db->connection(), "PRAGMA foreign_keys"), 1);
    // Counts all tables in the file, so a migration that adds one has to change this number.
    EXPECT_EQ(testing::query_int(db->connection(), "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table'"), 11);
    EXPECT_EQ(capture.count("write-ahead log refused"), 0U);
  }
  // A fresh capture, started once the first connection is closed, so it holds messages of the
  // second open only.
  tarlumen::testing::LogCapture capture;
  auto again = Storage::open(path);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(capture.count("migration applied"), 0U);
  EXPECT_EQ(capture.once("database opened").field("schema_version"), "1");
}

TEST(Open, NewerSchemaIsRefusedAndLeftUntouched) {
  TempFolder folder;
  const auto path = folder.path() / "tarlumen.db";
  make_raw_file(path, 2);
  tarlumen::testing::LogCapture capture;
  auto db = Storage::open(path);
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().kind, StorageError::Kind::SchemaTooNew);
  EXPECT_EQ(db.error().message(), "database schema version 2 is newer than supported 1");
  EXPECT_EQ(capture.count("migration applied"), 0U);

  // Storage refuses this file, so a plain connection looks inside: the version, the old row and
  // the missing profiles table show that nothing was written.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  EXPECT_EQ(testing::query_int(raw, "PRAGMA user_version"), 2);
  EXPECT_EQ(testing::query_int(raw, "SELECT x FROM keep"), 42);
  EXPECT_EQ(testing::query_int(raw, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'profiles'"), 0);
  sqlite3_close(raw);
}

TEST(Open, NegativeVersionGarbageFileAndFailedMigrationAreRefused) {
  TempFolder folder;
  {
    const auto path = folder.path() / "negative.db";
    make_raw_file(path, -1);
    // A version below zero is refused as an invalid value and not as a schema that is too new.
    auto db = Storage::open(path);
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().message(), "invalid value: schema version");
  }
  {
    const auto path = folder.path() / "garbage.db";
    const std::string garbage(4096, 'x');
    // The temporary stream closes at the end of this statement, so all 4096 bytes are in the file
    // before the open. They don't begin with SQLite's header, hence "not a database".
    std::ofstream(path, std::ios::binary) << garbage;
    auto db = Storage::open(path);
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().kind, StorageError::Kind::Db);
    EXPECT_EQ(db.error().message(), "database error: file is not a database");
    EXPECT_EQ(file_bytes(path), garbage);
  }
  {
    // A version-0 file that already has a profiles table: the migration fails and is undone.
    const auto path = folder.path() / "clash.db";
    make_raw_file(path, 0, "CREATE TABLE profiles (x);");
    auto db = Storage::open(path);
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().message(), "database error: table profiles already exists");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // Creating tables is transactional in SQLite, so after the rollback the version is still 0 and
    // no songs table from the failed migration remains.
    EXPECT_EQ(testing::query_int(raw, "PRAGMA user_version"), 0);
    EXPECT_EQ(testing::query_int(raw, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'songs'"), 0);
    sqlite3_close(raw);
  }
}

TEST(Open, FolderThatCannotBeCreatedIsReported) {
  TempFolder folder;
  std::ofstream(folder.path() / "plain-file") << "x";
  // A regular file stands where a folder is needed, so creating "data" below it fails for any
  // user, root included.
  auto db = Storage::open(folder.path() / "plain-file" / "data" / "tarlumen.db");
  ASSERT_FALSE(db);
  // rfind with position 0 tests for a prefix. The rest of the text comes from the system and may
  // differ between platforms.
  EXPECT_EQ(db.error().message().rfind("database error: cannot create database directory: ", 0), 0U)
      << db.error().message();
}

// Another connection (a second instance of the program) holds the write lock: a write waits
// for it instead of failing at once, and succeeds when the lock is released. Commits are
// synced at checkpoints only (synchronous NORMAL, enough with the write-ahead log).
TEST(Open, AWriteBehindAnotherConnectionsLockWaitsAndSucceeds) {
  TempFolder folder;
  const std::filesystem::path path = folder.path() / "tarlumen.db";
  auto db = Storage::open(path);
  ASSERT_TRUE(db);
  EXPECT_EQ(testing::query_int(db->connection(), "PRAGMA synchronous"), 1);  // NORMAL
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, and the row stays uncommitted until the thread
  // commits it.
  testing::exec(other, "BEGIN IMMEDIATE; INSERT INTO app_state (key, value) VALUES ('held', 'yes');");
  std::thread holder([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  // Runs while the other connection holds the lock for about 300 ms, so it succeeds only by
  // waiting.
  auto created = db->create_profile("Anna", 1);
  // Joined before the result is asserted, because leaving the test with a joinable thread would
  // end the process. It also means that the other connection is idle when it is closed.
  holder.join();
  sqlite3_close(other);
  ASSERT_TRUE(created) << created.error().message();
  EXPECT_EQ(testing::query_int(db->connection(), "SELECT COUNT(*) FROM profiles"), 1);
  EXPECT_EQ(testing::query_text(db->connection(), "SELECT value FROM app_state WHERE key = 'held'"), "yes");
}

// The path's text is checked before anything is made: a refused name leaves no folder behind.
TEST(Open, RefusedPathTextCreatesNoFolder) {
  TempFolder folder;
  // The first name is not valid UTF-8. The second has a NUL inside, so its length of 8 is given;
  // without it the string would stop after "nul".
  const std::string bad_folders[] = {"songs\xff\xfe", std::string("nul\0here", 8)};
  for (const std::string& name : bad_folders) {
    auto db = Storage::open(folder.path() / name / "deeper" / "tarlumen.db");
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().message(), "database error: cannot open database");
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// The error text of Storage::open for a user who may not write the file ("opened" when it
// opened): this process, or when it runs as root (who writes any file) a child that first
// becomes the unprivileged user 65534.
std::string open_without_write_access(const std::filesystem::path& path) {
  if (geteuid() != 0) {
    auto db = Storage::open(path);
    return db ? std::string("opened") : db.error().message();
  }
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  // The privileges are dropped in a child because a root process that calls setuid can't get them
  // back.
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    std::string text = "cannot drop root";
    // The group goes first: once the user is no longer root, the process may not change its group.
    if (setgid(65534) == 0 && setuid(65534) == 0) {
      auto db = Storage::open(path);
      text = db ? std::string("opened") : db.error().message();
    }
    const ssize_t written = write(fds[1], text.data(), text.size());
    // Leaves without running the exit handlers inherited from the test process.
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  // While the parent holds a write end, the read loop below would wait forever instead of reaching
  // the end.
  close(fds[1]);
  std::string text;
  char buf[256];
  // A pipe may hand the text over in pieces, so they are collected until read returns 0 at the end
  // or -1 on an error.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}

TEST(Open, ReadOnlyFileIsRefusedAndLeftUntouched) {
  TempFolder folder;
  const auto path = folder.path() / "tarlumen.db";
  // The temporary Storage closes at the end of this statement. Closing the last connection moves
  // the log into the main file, so the bytes read next are complete.
  ASSERT_TRUE(Storage::open(path));
  const std::string before = file_bytes(path);
  namespace fs = std::filesystem;
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Other users may still enter the folder and read the file, so the refusal comes from the
  // missing write permission and not from a path they can't reach.
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(open_without_write_access(path), "invalid value: read-only database file " + path.string());
  EXPECT_EQ(file_bytes(path), before);
  // Neither the log nor its shared-memory file may be left behind by the refused open.
  EXPECT_FALSE(fs::exists(path.string() + "-wal"));
  EXPECT_FALSE(fs::exists(path.string() + "-shm"));
}

TEST(Open, SqliteOpenFailureCarriesTheExtendedCode) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path() / "a-folder");
  // The path is an existing folder, which SQLite can't open as a file; that is its code 14,
  // SQLITE_CANTOPEN.
  auto db = Storage::open(folder.path() / "a-folder");
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().message(), "database error: cannot open database: Error code 14: unable to open database file");
  // The invalid UTF-8 name gives the short text without a code, the same answer as for the refused
  // folder names above.
  EXPECT_EQ(testing::error_of(Storage::open(std::string("bad\xff.db"))), StorageError::db("cannot open database"));
}

TEST(Open, FolderNamedLikeAnUriIsAPlainFolder) {
  TempFolder folder;
  const auto previous = std::filesystem::current_path();
  // SQLite recognizes a URI by a leading "file:", so the path has to be relative, and the working
  // directory decides where it lands.
  std::filesystem::current_path(folder.path());
  auto db = Storage::open("file:data?mode=ro/tarlumen.db");
  // Restored before the assertion, so a failed open doesn't leave the later tests in a folder that
  // is about to go.
  std::filesystem::current_path(previous);
  ASSERT_TRUE(db) << db.error().message();
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "file:data?mode=ro" / "tarlumen.db"));
  // Read as a URI, the name would ask for read-only access; a successful write shows that it was
  // taken literally.
  EXPECT_TRUE(db->create_profile("Writable", 1));
}

// A VFS whose files offer no shared memory, as on file systems that refuse the write-ahead log.
struct NoSharedMemoryVfs {
  // The state is static because SQLite calls xOpen as a plain function pointer.
  static inline sqlite3_vfs* real = nullptr;
  static inline sqlite3_vfs vfs{};
  static inline sqlite3_io_methods methods{};

  static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    // The default VFS does the real opening and fills in the file's method table; the shim then
    // swaps that table for its edited copy.
    const int rc = real->xOpen(real, name, file, flags, out_flags);
    if (rc == SQLITE_OK && file->pMethods != nullptr) {
      methods = *file->pMethods;
      // The shared-memory methods came with version 2 of this table, so version 1 tells SQLite
      // that the file has none. The log's index needs them, so WAL mode is refused.
      methods.iVersion = 1;
      methods.xShmMap = nullptr;
      methods.xShmLock = nullptr;
      methods.xShmBarrier = nullptr;
      methods.xShmUnmap = nullptr;
      file->pMethods = &methods;
    }
    return rc;
  }

  NoSharedMemoryVfs() {
    real = sqlite3_vfs_find(nullptr);
    // A full copy keeps the default VFS's file size and its other methods; just the name and xOpen
    // differ.
    vfs = *real;
    vfs.zName = "tarlumen-test-no-shm";
    vfs.xOpen = &open;
    // The 1 makes it the default VFS, which Storage::open then uses without naming it.
    sqlite3_vfs_register(&vfs, 1);
  }
  ~NoSharedMemoryVfs() {
    // The real VFS becomes the default again first, since unregistering the default would let
    // SQLite choose any other.
    sqlite3_vfs_register(real, 1);
    sqlite3_vfs_unregister(&vfs);
  }
};

TEST(Open, RefusedWriteAheadLogWarnsAndTheOpenGoesOn) {
  // Kept until exit: SQLite's per-inode lock bookkeeping for files opened through the shim can
  // outlive the connection, and a later test's file must not reuse that inode.
  static TempFolder folder;
  tarlumen::testing::LogCapture capture;
  {
    NoSharedMemoryVfs no_shm;
    auto db = Storage::open(folder.path() / "tarlumen.db");
    ASSERT_TRUE(db) << db.error().message();
    const auto warning = capture.once("write-ahead log refused");
    EXPECT_EQ(warning.level, log::Level::Warn);
    // "delete" is SQLite's ordinary rollback journal, the mode the connection stays in when WAL is
    // refused.
    EXPECT_EQ(warning.field("journal_mode"), "delete");
    EXPECT_TRUE(db->create_profile("Still works", 1));
    db = std::unexpected(StorageError::not_found());  // close before the VFS goes away
  }
}

// Records the text of every statement run on connections opened while it is installed.
struct StatementTrace {
  static inline std::vector<std::string> statements;

  static int on_statement(unsigned, void*, void* stmt, void*) {
    // For SQLITE_TRACE_STMT the third argument is the prepared statement, and sqlite3_sql returns
    // its text as it was prepared.
    statements.emplace_back(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
    return 0;
  }
  static int install(sqlite3* db, const char**, const sqlite3_api_routines*) {
    // Runs inside each open while registered, so the trace is on before Storage gets the
    // connection and its first statement is recorded too.
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &on_statement, nullptr);
    return SQLITE_OK;
  }
  using Entry = void (*)();
  StatementTrace() {
    statements.clear();
    // SQLite wants a plain void function here but calls it with the three arguments of install,
    // hence the cast.
    sqlite3_auto_extension(reinterpret_cast<Entry>(&install));
  }
  ~StatementTrace() { sqlite3_cancel_auto_extension(reinterpret_cast<Entry>(&install)); }
};

TEST(Open, SchemaVersionIsReadAfterMigratingWhateverTheLogLevel) {
  TempFolder folder;
  const auto level = log::own_level();
  log::set_own_level(log::Level::Warn);
  {
    StatementTrace trace;
    auto db = Storage::open(folder.path() / "tarlumen.db");
    ASSERT_TRUE(db) << db.error().message();
  }
  log::set_own_level(level);
  EXPECT_EQ(std::count(StatementTrace::statements.begin(), StatementTrace::statements.end(), "PRAGMA user_version"), 2)
      << "once to migrate, once to confirm";
}

// A database that cannot grow fails its writes with SQLITE_FULL, which is said as a full disk;
// inside a transaction too, which is rolled back and leaves the connection usable.
TEST_F(StorageTest, AFullDatabaseSaysTheDiskIsFull) {
  sql("PRAGMA max_page_count = 1");  // no further page than the file has
  // 200000 bytes are more than SQLite's largest page of 65536, so the row needs new pages whatever
  // the page size.
  const std::string big(200000, 'a');
  EXPECT_EQ(testing::error_of(db().add_library_root("/music/" + big, 1)), StorageError::db("the disk is full"));
  EXPECT_EQ(db().add_library_root("/music/" + big, 1).error().message(), "database error: the disk is full");
  auto scripted = db().transaction([&](Storage& s) -> std::expected<void, StorageError> {
    return s.add_library_root("/other/" + big, 1);
  });
  EXPECT_EQ(testing::error_of(scripted), StorageError::db("the disk is full"));
  EXPECT_FALSE(db().in_transaction());
  // This short path fits into a page the file already has, so the limit doesn't stop it.
  EXPECT_TRUE(db().add_library_root("/music", 1)) << "a write that fits still succeeds";
}

TEST(Errors, DisplayTexts) {
  EXPECT_EQ(StorageError::db("disk I/O error").message(), "database error: disk I/O error");
  EXPECT_EQ(StorageError::not_found().message(), "record not found");
  EXPECT_EQ(StorageError::duplicate_name().message(), "profile name is already used");
  EXPECT_EQ(StorageError::invalid("session score").message(), "invalid value: session score");
}

using Transactions = StorageTest;

// The inner call is refused before its body runs, and the refusal alone doesn't doom the outer
// transaction: it still commits the profile and returns 7.
TEST_F(Transactions, NestedCallIsRefusedWhileTheOuterCommitsOnItsOwnResult) {
  auto outer = db().transaction([](Storage& s) -> std::expected<int, StorageError> {
    EXPECT_TRUE(s.in_transaction());
    auto inner = s.transaction([](Storage&) -> std::expected<int, StorageError> {
      ADD_FAILURE() << "nested body must not run";
      return 1;
    });
    EXPECT_EQ(testing::error_of(inner), StorageError::invalid("nested transaction"));
    if (auto p = s.create_profile("Outer", 1); !p) return std::unexpected(p.error());
    return 7;
  });
  ASSERT_TRUE(outer) << outer.error().message();
  EXPECT_EQ(*outer, 7);
  EXPECT_FALSE(db().in_transaction());
  EXPECT_EQ(sql_int("SELECT COUNT(*) FROM profiles"), 1);
}

TEST_F(Transactions, ErrorOrExceptionAfterWritingLeavesNoRows) {
  auto failed = db().transaction([](Storage& s) -> std::expected<void, StorageError> {
    EXPECT_TRUE(s.create_profile("Gone", 1));
    return std::unexpected(StorageError::invalid("test"));
  });
  EXPECT_EQ(testing::error_of(failed), StorageError::invalid("test"));

  // The exception must reach the caller unchanged, but after a rollback, so the profile written
  // before the throw is gone.
  EXPECT_THROW(
      (void)db().transaction([](Storage& s) -> std::expected<void, StorageError> {
        EXPECT_TRUE(s.create_profile("Thrown", 1));
        throw std::runtime_error("boom");
      }),
      std::runtime_error);
  EXPECT_FALSE(db().in_transaction());
  EXPECT_EQ(sql_int("SELECT COUNT(*) FROM profiles"), 0);
  EXPECT_TRUE(db().create_profile("After", 1)) << "the connection is usable again";
}

TEST_F(Transactions, FailedRollbackIsLoggedAndFailedCommitIsReturned) {
  tarlumen::testing::LogCapture capture;
  // The body ends the transaction behind the wrapper's back, so its own ROLLBACK or COMMIT fails.
  auto failed = db().transaction([](Storage& s) -> std::expected<void, StorageError> {
    testing::exec(s.connection(), "ROLLBACK");
    return std::unexpected(StorageError::invalid("body"));
  });
  // The caller gets the reason the body failed; the failed rollback goes to the log, where it
  // can't replace that reason.
  EXPECT_EQ(testing::error_of(failed), StorageError::invalid("body")) << "the body's error is kept";
  const auto warning = capture.once("transaction rollback failed");
  EXPECT_EQ(warning.target, "tarlumen_storage");
  EXPECT_EQ(warning.field("error"), "cannot rollback - no transaction is active");

  auto committed = db().transaction([](Storage& s) -> std::expected<int, StorageError> {
    testing::exec(s.connection(), "COMMIT");
    return 1;
  });
  // The body returned 1, but a value is worth nothing without its commit, so the commit error is
  // returned instead.
  EXPECT_EQ(testing::error_of(committed), StorageError::db("cannot commit - no transaction is active"));
  EXPECT_FALSE(db().in_transaction());
}

TEST_F(Transactions, ScanApplyAndRangeRecordingJoinTheOuterTransaction) {
  const auto id = profile("Singer");
  auto failed = db().transaction([&](Storage& s) -> std::expected<void, StorageError> {
    // A nested transaction() is refused, so this success shows that apply_scan uses the open
    // transaction and doesn't start its own.
    EXPECT_TRUE(s.apply_scan({testing::song("/music/a.txt")}, {}, {}, {"/music"}, 10));
    EXPECT_TRUE(s.record_range(id, 50, 70, 10));
    // Still inside after both calls, so neither of them has committed on the way.
    EXPECT_TRUE(s.in_transaction());
    return std::unexpected(StorageError::not_found());
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(sql_int("SELECT COUNT(*) FROM songs"), 0);
  EXPECT_EQ(sql_int("SELECT COUNT(*) FROM range_history"), 0);
  // The profile was made before the transaction and remains, but the range recorded on it is
  // rolled back with the history row.
  EXPECT_FALSE(db().get_profile(id).value().range);
}

}  // namespace
}  // namespace tarlumen::storage
