// Thin RAII layer over the SQLite C API: prepare, bind, step, read columns.
//
// A Statement owns one prepared statement and finalizes it when it goes away. Binding never
// fails loudly: the first bind failure is kept and returned by the next step(), so call sites
// read as one chain. Values only ever reach SQL as bound parameters.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tarlumen/storage/error.hpp"

namespace tarlumen::storage::sqlite {

// A failed SQLite call: its extended result code and its description.
struct Failure {
  int code = SQLITE_ERROR;
  std::string text;

  bool is_constraint() const { return (code & 0xff) == SQLITE_CONSTRAINT; }
  StorageError to_error() const { return StorageError::db(text); }
};

// Said in place of SQLite's "database or disk is full" or "disk I/O error" when the disk has
// no room left, so the user knows what to do.
inline constexpr const char* DISK_FULL = "the disk is full";

// SQLITE_FULL, or an I/O error whose system error was ENOSPC (a write that found no room,
// for example the write-ahead log's index at open).
bool is_disk_full(sqlite3* db, int code);

// The connection's message for the last failure, else "Error code N: <text of the code>";
// DISK_FULL when the disk is full.
Failure failure_of(sqlite3* db, int code);
std::string code_text(int code);  // "Error code N: <sqlite3_errstr>"

class Statement {
 public:
  static std::expected<Statement, Failure> prepare(sqlite3* db, std::string_view sql);

  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters count from 1.
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view value);
  Statement& bind_null(int index);
  Statement& bind(int index, std::optional<std::int64_t> value);
  Statement& bind(int index, const std::optional<std::string>& value);

  // True when a row is ready, false when the statement is done.
  std::expected<bool, Failure> step();
  // Steps to the end, for statements that return no rows.
  std::expected<void, Failure> run();
  // Ready for another round of binds and steps (keeps nothing bound).
  void reset();

  // Columns count from 0. Typed reads check the stored type and fail with a description.
  bool is_null(int column) const;
  std::expected<std::int64_t, StorageError> int64(int column) const;
  std::expected<std::optional<std::int64_t>, StorageError> opt_int64(int column) const;
  std::expected<double, StorageError> real(int column) const;  // INTEGER or REAL
  std::expected<std::optional<double>, StorageError> opt_real(int column) const;
  std::expected<std::string, StorageError> text(int column) const;
  std::expected<std::optional<std::string>, StorageError> opt_text(int column) const;

 private:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  void keep_bind_result(int rc);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  int bind_error_ = SQLITE_OK;
};

// Runs a batch of statements without parameters (schema scripts, BEGIN/COMMIT).
std::expected<void, Failure> exec(sqlite3* db, const char* sql);

// Rows changed by the last INSERT, UPDATE or DELETE of this connection.
std::int64_t changes(sqlite3* db);
std::int64_t last_insert_rowid(sqlite3* db);

}  // namespace tarlumen::storage::sqlite
