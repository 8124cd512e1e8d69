// RAII statement wrapper over the SQLite C API; see sqlite.hpp for the binding rules.
#include "sqlite.hpp"

#include <cerrno>
#include <limits>
#include <utility>

namespace tarlumen::storage::sqlite {

std::string code_text(int code) {
  return "Error code " + std::to_string(code) + ": " + sqlite3_errstr(code);
}

// The low byte of an extended result code is its primary code, so the mask accepts both forms. For
// example 778 (SQLITE_IOERR_WRITE) & 0xff is 10, which is SQLITE_IOERR. The system errno belongs
// to the connection, so without one an I/O error can't be told from a full disk.
bool is_disk_full(sqlite3* db, int code) {
  if ((code & 0xff) == SQLITE_FULL) return true;
  return db != nullptr && (code & 0xff) == SQLITE_IOERR && sqlite3_system_errno(db) == ENOSPC;
}

// Call this right after the failing call, because the next call on the connection may overwrite
// its error state. The connection's extended code replaces the passed one when it has an error to
// report.
Failure failure_of(sqlite3* db, int code) {
  if (db != nullptr) {
    const int extended = sqlite3_extended_errcode(db);
    const char* message = sqlite3_errmsg(db);
    if (extended != SQLITE_OK && is_disk_full(db, extended)) return {extended, DISK_FULL};
    if (extended != SQLITE_OK && message != nullptr && *message != '\0') return {extended, message};
  }
  // Reached with no connection, or when the connection holds no error or no text, so the passed
  // code is all there is to go by.
  if (is_disk_full(db, code)) return {code, DISK_FULL};
  return {code, code_text(code)};
}

std::expected<Statement, Failure> Statement::prepare(sqlite3* db, std::string_view sql) {
  // SQLite takes the length as an int. A longer text would turn negative in the cast, which SQLite
  // reads as "up to the first NUL".
  if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::unexpected(Failure{SQLITE_TOOBIG, code_text(SQLITE_TOOBIG)});
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    // After a failed prepare stmt is null, and finalizing null does nothing, so the connection's
    // error is still there for failure_of.
    sqlite3_finalize(stmt);
    return std::unexpected(failure_of(db, rc));
  }
  return Statement(db, stmt);
}

// Emptying the source keeps one owner per statement: its destructor then finalizes null, which is
// a no-op.
Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), bind_error_(other.bind_error_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  // Without this check a self-move would finalize the statement and then keep the dangling
  // pointer.
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = other.db_;
    stmt_ = std::exchange(other.stmt_, nullptr);
    bind_error_ = other.bind_error_;
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// Keeps the first error, so a later good bind can't hide it. It stays until reset().
void Statement::keep_bind_result(int rc) {
  if (rc != SQLITE_OK && bind_error_ == SQLITE_OK) bind_error_ = rc;
}

Statement& Statement::bind(int index, std::int64_t value) {
  keep_bind_result(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, double value) {
  keep_bind_result(sqlite3_bind_double(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT: SQLite copies the text, so the caller's buffer may go away.
  keep_bind_result(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Statement& Statement::bind_null(int index) {
  keep_bind_result(sqlite3_bind_null(stmt_, index));
  return *this;
}

Statement& Statement::bind(int index, std::optional<std::int64_t> value) {
  return value ? bind(index, *value) : bind_null(index);
}

Statement& Statement::bind(int index, const std::optional<std::string>& value) {
  // The explicit view picks the text overload; a plain std::string would convert equally well to
  // the view and to the optional, which is ambiguous. An engaged empty string is bound as text,
  // not as NULL.
  return value ? bind(index, std::string_view(*value)) : bind_null(index);
}

std::expected<bool, Failure> Statement::step() {
  // A statement with a failed bind is not run at all, since the unbound parameter would count as
  // NULL.
  if (bind_error_ != SQLITE_OK) return std::unexpected(failure_of(db_, bind_error_));
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(failure_of(db_, rc));
}

std::expected<void, Failure> Statement::run() {
  while (true) {
    auto row = step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
  }
}

// sqlite3_reset repeats the error of the last step, which step() has already returned, so its
// result is dropped. It also keeps the bindings, hence the separate clear.
void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  bind_error_ = SQLITE_OK;
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

namespace {
StorageError wrong_type(int column, const char* wanted) {
  return StorageError::db("column " + std::to_string(column) + " is not " + wanted);
}
}  // namespace

std::expected<std::int64_t, StorageError> Statement::int64(int column) const {
  // Checked first because sqlite3_column_int64 converts instead of failing: the text 'abc' or a
  // NULL would read as 0.
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) return std::unexpected(wrong_type(column, "an integer"));
  return sqlite3_column_int64(stmt_, column);
}

std::expected<std::optional<std::int64_t>, StorageError> Statement::opt_int64(int column) const {
  if (is_null(column)) return std::optional<std::int64_t>();
  return int64(column);
}

std::expected<double, StorageError> Statement::real(int column) const {
  const int type = sqlite3_column_type(stmt_, column);
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return std::unexpected(wrong_type(column, "a number"));
  return sqlite3_column_double(stmt_, column);
}

std::expected<std::optional<double>, StorageError> Statement::opt_real(int column) const {
  if (is_null(column)) return std::optional<double>();
  return real(column);
}

std::expected<std::string, StorageError> Statement::text(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) return std::unexpected(wrong_type(column, "text"));
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // Asked after sqlite3_column_text, so it is the byte count of the UTF-8 text. Passing it on
  // keeps any NUL inside the text.
  const int size = sqlite3_column_bytes(stmt_, column);
  return std::string(bytes == nullptr ? "" : bytes, static_cast<std::size_t>(size));
}

std::expected<std::optional<std::string>, StorageError> Statement::opt_text(int column) const {
  if (is_null(column)) return std::optional<std::string>();
  return text(column);
}

std::expected<void, Failure> exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  const int extended = sqlite3_extended_errcode(db);
  // The message is copied here because SQLite allocated it and it is freed below with
  // sqlite3_free.
  Failure failure{extended, message != nullptr ? std::string(message) : code_text(rc)};
  if (is_disk_full(db, extended)) failure.text = DISK_FULL;
  sqlite3_free(message);
  return std::unexpected(std::move(failure));
}

std::int64_t changes(sqlite3* db) { return sqlite3_changes64(db); }
std::int64_t last_insert_rowid(sqlite3* db) { return sqlite3_last_insert_rowid(db); }

}  // namespace tarlumen::storage::sqlite
