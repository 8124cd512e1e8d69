// Opening the database file, the error texts and the transaction wrappers.
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "migrations.hpp"
#include "sqlite.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/text.hpp"
#include "tarlumen/storage/storage.hpp"
#include "try.hpp"

namespace tarlumen::storage {
namespace {

constexpr const char* TARGET = "tarlumen_storage";

// Short description of an I/O error kind, as shown after "cannot create database directory: ".
std::string io_kind_text(const std::error_code& ec) {
  switch (ec.value()) {
    case ENOENT: return "entity not found";
    case EACCES:
    case EPERM: return "permission denied";
    case EEXIST: return "entity already exists";
    case ENOTDIR: return "not a directory";
    case EROFS: return "read-only filesystem or storage medium";
    case ENOSPC: return sqlite::DISK_FULL;
    case ENAMETOOLONG: return "invalid filename";
    default: {
      std::string message = ec.message();
      for (char& c : message) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      return message;
    }
  }
}

// Sets journal_mode and checks SQLite's answer: a file system without shared memory keeps
// the old mode and says so only in the returned row.
std::expected<void, sqlite::Failure> set_wal(sqlite3* db) {
  auto stmt = sqlite::Statement::prepare(db, "PRAGMA journal_mode = 'WAL'");
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  std::string mode = *row ? stmt->text(0).value_or("") : "";
  for (char& c : mode) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (mode != "wal") log::warn(TARGET, "write-ahead log refused", {{"journal_mode", mode}});
  return {};
}

}  // namespace

StorageError StorageError::db(std::string description) { return {Kind::Db, std::move(description), 0, 0}; }
StorageError StorageError::schema_too_new(std::int64_t found, std::int64_t supported) {
  return {Kind::SchemaTooNew, {}, found, supported};
}
StorageError StorageError::not_found() { return {Kind::NotFound, {}, 0, 0}; }
StorageError StorageError::duplicate_name() { return {Kind::DuplicateName, {}, 0, 0}; }
StorageError StorageError::invalid(std::string label) { return {Kind::Invalid, std::move(label), 0, 0}; }

std::string StorageError::message() const {
  switch (kind) {
    case Kind::Db: return "database error: " + text;
    case Kind::SchemaTooNew:
      return "database schema version " + std::to_string(found) + " is newer than supported " +
             std::to_string(supported);
    case Kind::NotFound: return "record not found";
    case Kind::DuplicateName: return "profile name is already used";
    case Kind::Invalid: return "invalid value: " + text;
  }
  return "database error: " + text;
}

void Storage::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

std::expected<Storage, StorageError> Storage::open(const std::filesystem::path& given) {
  const std::string& native = given.native();
  if (!text::is_valid_utf8(native) || native.find('\0') != std::string::npos) {
    return std::unexpected(StorageError::db("cannot open database"));
  }
  // Absolute, so the text can never be read as anything but a file name.
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::absolute(given, ec);
  if (ec) return std::unexpected(StorageError::db("cannot open database"));

  const std::filesystem::path parent = path.parent_path();
  if (!parent.empty()) {
    std::filesystem::create_directories(parent, ec);
    if (ec) return std::unexpected(StorageError::db("cannot create database directory: " + io_kind_text(ec)));
  }

  // No SQLITE_OPEN_URI: a data folder whose name begins with "file:" is an ordinary folder.
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  Storage storage(raw);
  if (rc != SQLITE_OK) {
    const int code = raw != nullptr ? sqlite3_extended_errcode(raw) : rc;
    const std::string cause = sqlite::is_disk_full(raw, code) ? sqlite::DISK_FULL : sqlite::code_text(code);
    return std::unexpected(StorageError::db("cannot open database: " + cause));
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, 5000);
  // SQLite quietly falls back to reading a file it may not write; every save of the run would
  // then fail. Refused before anything touches the file.
  if (sqlite3_db_readonly(raw, "main") == 1) {
    return std::unexpected(StorageError::invalid("read-only database file " + path.string()));
  }

  STORAGE_CHECK(set_wal(raw));
  STORAGE_CHECK(sqlite::exec(raw, "PRAGMA synchronous = 'NORMAL'"));
  STORAGE_CHECK(sqlite::exec(raw, "PRAGMA foreign_keys = 1"));
  STORAGE_CHECK(migrations::run(storage));

  // Read whatever the log level, so the open never depends on it.
  STORAGE_TRY(const std::int64_t version, storage.schema_version());
  log::info(TARGET, "database opened", {{"schema_version", version}});
  log::debug(TARGET, "database file", {{"path", path.string()}});
  return storage;
}

std::expected<std::int64_t, StorageError> Storage::schema_version() {
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(connection(), "PRAGMA user_version"));
  STORAGE_TRY(const bool row, stmt.step());
  if (!row) return std::unexpected(StorageError::db("user_version returned no row"));
  return stmt.int64(0);
}

std::expected<void, StorageError> Storage::begin_immediate() {
  STORAGE_CHECK(sqlite::exec(connection(), "BEGIN IMMEDIATE"));
  return {};
}

std::expected<void, StorageError> Storage::commit() {
  STORAGE_CHECK(sqlite::exec(connection(), "COMMIT"));
  return {};
}

void Storage::rollback() {
  if (auto rolled = sqlite::exec(connection(), "ROLLBACK"); !rolled) {
    log::warn(TARGET, "transaction rollback failed", {{"error", rolled.error().text}});
  }
}

}  // namespace tarlumen::storage
