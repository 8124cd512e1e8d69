// The schema and the migration runner: each step runs in its own transaction and moves
// user_version by one, so a failed step leaves the file at its old version.
#include "migrations.hpp"

#include <string>

#include "sqlite.hpp"
#include "tarlumen/core/log.hpp"
#include "try.hpp"

namespace tarlumen::storage::migrations {
namespace {

// Brings a database from whatever version it stores up to the one this build knows. The run
// function reads and checks the stored version, then passes each outstanding entry of MIGRATIONS
// to apply in order. On failure, apply can return with its transaction still open, so run does the
// rollback before it reports the error. Steps committed earlier in the same call stay, and the
// next call resumes at the first one that did not commit.
constexpr const char* TARGET = "tarlumen_storage::migrations";

// Times are Unix seconds (signed 64-bit); daily.date and profiles.streak_last_day are day
// numbers (days since 1970-01-01).
constexpr const char* SCHEMA_1 = R"sql(
CREATE TABLE profiles (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  created_at INTEGER NOT NULL,
  range_low INTEGER,
  range_high INTEGER,
  settings_json TEXT NOT NULL DEFAULT '{}',
  xp_total INTEGER NOT NULL DEFAULT 0,
  streak_days INTEGER NOT NULL DEFAULT 0,
  streak_last_day INTEGER,
  streak_freeze_week INTEGER
);
CREATE TABLE device_latency (
  profile_id INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
  input_id TEXT NOT NULL,
  output_id TEXT NOT NULL,
  offset_ms REAL NOT NULL,
  calibrated_at INTEGER NOT NULL,
  PRIMARY KEY (profile_id, input_id, output_id)
);
CREATE TABLE input_calibration (
  profile_id INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
  input_id TEXT NOT NULL,
  noise_gate_dbfs REAL NOT NULL,
  calibrated_at INTEGER NOT NULL,
  PRIMARY KEY (profile_id, input_id)
);
CREATE TABLE library_roots (
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL UNIQUE,
  added_at INTEGER NOT NULL
);
CREATE TABLE songs (
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL UNIQUE,
  hash TEXT NOT NULL,
  format TEXT NOT NULL,
  title TEXT NOT NULL,
  artist TEXT NOT NULL,
  duration REAL NOT NULL,
  range_low INTEGER,
  range_high INTEGER,
  difficulty INTEGER NOT NULL,
  audio_path TEXT,
  cover_path TEXT,
  language TEXT,
  year INTEGER,
  file_size INTEGER NOT NULL,
  file_mtime INTEGER NOT NULL,
  index_version INTEGER NOT NULL,
  indexed_at INTEGER NOT NULL,
  added_at INTEGER NOT NULL,
  missing INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX songs_hash ON songs(hash);
CREATE TABLE scan_errors (
  path TEXT NOT NULL PRIMARY KEY,
  file_size INTEGER NOT NULL,
  file_mtime INTEGER NOT NULL,
  index_version INTEGER NOT NULL,
  message TEXT NOT NULL
);
CREATE TABLE sessions (
  id INTEGER PRIMARY KEY,
  profile_id INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
  mode TEXT NOT NULL,
  song_id INTEGER REFERENCES songs(id),
  exercise_code TEXT,
  difficulty TEXT NOT NULL,
  started_at INTEGER NOT NULL,
  duration_s REAL NOT NULL,
  score INTEGER NOT NULL,
  accuracy REAL NOT NULL,
  max_combo INTEGER NOT NULL,
  best_phrase_accuracy REAL NOT NULL DEFAULT 0,
  xp INTEGER NOT NULL DEFAULT 0,
  details_json TEXT NOT NULL DEFAULT '{}'
);
CREATE INDEX sessions_profile_time ON sessions(profile_id, started_at);
CREATE INDEX sessions_song ON sessions(song_id, difficulty, score);
CREATE TABLE achievements (
  profile_id INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
  code TEXT NOT NULL,
  unlocked_at INTEGER NOT NULL,
  PRIMARY KEY (profile_id, code)
);
CREATE TABLE daily (
  profile_id INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
  date INTEGER NOT NULL,
  practice_s REAL NOT NULL DEFAULT 0,
  task_code TEXT,
  task_done INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (profile_id, date)
);
CREATE TABLE range_history (
  id INTEGER PRIMARY KEY,
  profile_id INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
  measured_at INTEGER NOT NULL,
  low INTEGER NOT NULL,
  high INTEGER NOT NULL
);
CREATE TABLE app_state (
  key TEXT NOT NULL PRIMARY KEY,
  value TEXT NOT NULL
);
)sql";

// One step: BEGIN DEFERRED, the script, user_version = to, COMMIT.
std::expected<void, sqlite::Failure> apply(sqlite3* db, const char* script, std::int64_t to) {
  // DEFERRED takes no lock until the first statement that reads or writes, so a lock conflict can
  // surface in the script rather than here.
  if (auto begun = sqlite::exec(db, "BEGIN DEFERRED"); !begun) return begun;
  // Table creation is transactional in SQLite. If a script fails at its fifth CREATE TABLE, the
  // four before it vanish with the caller's rollback.
  if (auto done = sqlite::exec(db, script); !done) return done;
  // A pragma takes no parameters; the version is this build's own constant, not outside input.
  const std::string set_version = "PRAGMA user_version = " + std::to_string(to);
  // SQLite keeps user_version in the database header, so this write commits or rolls back together
  // with the script's tables.
  if (auto set = sqlite::exec(db, set_version.c_str()); !set) return set;
  // A COMMIT can fail too, for example while another connection holds a lock, and may leave the
  // transaction open. The caller handles that like a failed script.
  return sqlite::exec(db, "COMMIT");
}

}  // namespace

// The array length is SCHEMA_VERSION, so raise that constant together with each new entry. Too
// many entries do not compile, but too few do, and the tail is then filled with null pointers.
const std::array<const char*, SCHEMA_VERSION> MIGRATIONS = {SCHEMA_1};

// Call this outside any transaction: SQLite does not nest BEGIN, and the rollback below would end
// the outer transaction.
std::expected<void, StorageError> run(Storage& storage) {
  STORAGE_TRY(const std::int64_t version, storage.schema_version());
  // Without this check a newer file would skip the loop and be reported as migrated.
  if (version > SCHEMA_VERSION) return std::unexpected(StorageError::schema_too_new(version, SCHEMA_VERSION));
  // A negative version would become a huge array index after the cast to size_t.
  if (version < 0) return std::unexpected(StorageError::invalid("schema version"));
  sqlite3* db = storage.connection();
  // A new SQLite file has version 0, so it starts with entry 0 and is stored as version 1. A file
  // already at SCHEMA_VERSION runs no step.
  for (std::int64_t i = version; i < SCHEMA_VERSION; ++i) {
    if (auto applied = apply(db, MIGRATIONS[static_cast<std::size_t>(i)], i + 1); !applied) {
      // SQLite ends the transaction by itself on some errors, and a failed BEGIN never opened one,
      // so ROLLBACK is sent only while one is open. Its own result is dropped to keep the step's
      // error as the one returned.
      if (sqlite3_get_autocommit(db) == 0) (void)sqlite::exec(db, "ROLLBACK");
      return std::unexpected(applied.error().to_error());
    }
    log::info(TARGET, "migration applied", {{"from", i}, {"to", i + 1}});
  }
  return {};
}

}  // namespace tarlumen::storage::migrations
