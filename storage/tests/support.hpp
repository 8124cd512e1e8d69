// Test helpers: a fresh temporary folder per test, raw SQL on the open connection, and small
// builders for songs and sessions.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "tarlumen/storage/storage.hpp"
#include "tarlumen/testing/temp_dir.hpp"

namespace tarlumen::storage {

// Readable failure output for error comparisons.
inline void PrintTo(const StorageError& error, std::ostream* out) { *out << '"' << error.message() << '"'; }

}  // namespace tarlumen::storage

namespace tarlumen::storage::testing {

using TempFolder = tarlumen::testing::TempDir;

// A failing statement marks the test as failed, but ASSERT_EQ returns only from this helper, so
// the calling test carries on with its next line. The fatal form compiles here because the
// function returns void.
inline void exec(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << (message ? message : "");
}

// The first column of the first row, or none when NULL or no row.
inline std::optional<std::int64_t> query_int(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    return std::nullopt;
  }
  std::optional<std::int64_t> value;
  // The type is checked before the read because sqlite3_column_int64 turns NULL into 0, which
  // would look like a real zero.
  if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL) {
    value = sqlite3_column_int64(stmt, 0);
  }
  sqlite3_finalize(stmt);
  return value;
}

// Gives an empty string when the SQL does not prepare, no row comes back, or the first column is
// not of type TEXT (an integer 5 also gives ""). Unlike query_int, it records no test failure
// itself.
inline std::string query_text(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  std::string value;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW &&
      sqlite3_column_type(stmt, 0) == SQLITE_TEXT) {
    // SQLite owns the returned buffer and releases it on finalize, so the text is copied into the
    // string first.
    value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  }
  // Also reached when preparing failed; stmt is then null, and finalizing null does nothing.
  sqlite3_finalize(stmt);
  return value;
}

// The error of a result, or a marker error when it succeeded (so a check never reads an
// absent error).
template <typename T>
StorageError error_of(const std::expected<T, StorageError>& result) {
  return result ? StorageError::db("<operation succeeded>") : result.error();
}

// A test with an open database "tarlumen.db" in its own temporary folder.
class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Storage::open(db_path());
    // A fatal failure in SetUp keeps the test body from running, so a body can rely on storage_
    // being filled. The message is built only on failure, when an error exists.
    ASSERT_TRUE(opened) << opened.error().message();
    storage_.emplace(std::move(*opened));
  }

  std::filesystem::path db_path() const { return folder_.path() / "tarlumen.db"; }
  Storage& db() { return *storage_; }
  sqlite3* raw() { return storage_->connection(); }
  void sql(const std::string& text) { exec(raw(), text); }
  std::optional<std::int64_t> sql_int(const std::string& text) { return query_int(raw(), text); }

  // Uses the non-fatal EXPECT_TRUE because a function returning a value cannot use ASSERT; on
  // failure the caller gets id 0.
  std::int64_t profile(const std::string& name, std::int64_t created_at = 1000) {
    auto created = db().create_profile(name, created_at);
    EXPECT_TRUE(created) << created.error().message();
    return created ? created->id : 0;
  }

  // Declared before storage_ so that it is destroyed after it: the database object goes first,
  // then its folder.
  TempFolder folder_;
  std::optional<Storage> storage_;
};

inline IndexedSong song(std::string path, std::string title = "Title") {
  IndexedSong s;
  s.path = std::move(path);
  // Built from s.path because the parameter has been moved from. Different paths give different
  // hashes: "a.txt" becomes "h:a.txt".
  s.hash = "h:" + s.path;
  s.format = "ultrastar";
  s.title = std::move(title);
  s.artist = "Artist";
  s.duration = 180.0;
  s.range = NoteRange{48, 72};
  s.difficulty = 3;
  s.file_size = 1234;
  s.file_mtime = 1700000000;
  return s;
}

inline NewSession song_session(std::int64_t profile, std::int64_t song_id, std::uint32_t score,
                               std::int64_t started_at = 2000, std::string difficulty = "medium") {
  NewSession s;
  s.profile = profile;
  s.mode = SessionMode::Song;
  s.song_id = song_id;
  s.difficulty = std::move(difficulty);
  s.started_at = started_at;
  s.duration_s = 180.0;
  s.score = score;
  s.accuracy = 0.8F;
  s.max_combo = 12;
  s.best_phrase_accuracy = 0.9F;
  s.xp = 50;
  return s;
}

// The one accuracy argument fills both accuracy fields, while the score stays 5000 whatever is
// passed. The song id is left at its default.
inline NewSession exercise_session(std::int64_t profile, std::string code, float accuracy,
                                   std::int64_t started_at = 2000) {
  NewSession s;
  s.profile = profile;
  s.mode = SessionMode::Exercise;
  s.exercise_code = std::move(code);
  s.difficulty = "easy";
  s.started_at = started_at;
  s.duration_s = 30.0;
  s.score = 5000;
  s.accuracy = accuracy;
  s.best_phrase_accuracy = accuracy;
  return s;
}

}  // namespace tarlumen::storage::testing
