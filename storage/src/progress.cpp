// Daily practice time, vocal-range measurements and achievements of a profile.
#include <cmath>
#include <string>

#include "sqlite.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/storage/storage.hpp"
#include "try.hpp"

namespace tarlumen::storage {
namespace {

// Accumulates practice time per day, keeps the measured ranges and records achievements, all keyed
// by profile. Writes do not look the profile up first; they rely on the foreign key or on the
// changed-row count to find that it is missing. Plain reads make no such check and answer an
// unknown profile with zero or an empty result. A range measurement touches two tables in one
// transaction, while the other writes are single statements that resolve key conflicts in SQL.
constexpr const char* TARGET = "tarlumen_storage::progress";

// A foreign key failed: the profile does not exist.
StorageError profile_write_error(const sqlite::Failure& failure) {
  // This reading holds only while callers bind every NOT NULL column and settle duplicate keys
  // with ON CONFLICT. Any other constraint failure would also be reported as a missing profile.
  return failure.is_constraint() ? StorageError::not_found() : failure.to_error();
}

}  // namespace

std::expected<double, StorageError> Storage::practice_seconds(std::int64_t profile, std::int32_t day) {
  STORAGE_TRY(auto stmt,
              sqlite::Statement::prepare(connection(), "SELECT practice_s FROM daily WHERE profile_id = ?1 AND date = ?2"));
  stmt.bind(1, profile).bind(2, static_cast<std::int64_t>(day));
  STORAGE_TRY(const bool row, stmt.step());
  // A day without a row counts as no practice.
  if (!row) return 0.0;
  return stmt.real(0);
}

std::expected<double, StorageError> Storage::add_practice_seconds(std::int64_t profile, std::int32_t day,
                                                                  double seconds) {
  // SQLite stores NaN as NULL, which would break NOT NULL and be reported as a missing profile.
  // Infinity would swallow every later addition, and a negative value would shrink the total. Zero
  // is accepted and still creates the day's row.
  if (!std::isfinite(seconds) || seconds < 0) return std::unexpected(StorageError::invalid("practice seconds"));
  // On the right-hand side, the bare practice_s is the stored value and excluded.practice_s the
  // new one. With 600 stored, adding 120 returns 720; on a day without a row the insert returns
  // 120. Adding inside the statement avoids a separate read whose value could be stale.
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(
                             connection(),
                             "INSERT INTO daily (profile_id, date, practice_s) VALUES (?1, ?2, ?3) "
                             "ON CONFLICT(profile_id, date) DO UPDATE SET practice_s = practice_s + excluded.practice_s "
                             "RETURNING practice_s"));
  stmt.bind(1, profile).bind(2, static_cast<std::int64_t>(day)).bind(3, seconds);
  // The step result is examined by hand because a constraint failure has to be translated first.
  auto row = stmt.step();
  if (!row) return std::unexpected(profile_write_error(row.error()));
  if (!*row) return std::unexpected(StorageError::db("practice upsert returned no row"));
  // The total must be copied out while the statement still stands on its RETURNING row.
  STORAGE_TRY(const double total, stmt.real(0));
  // The statement has to reach its end: outside a transaction SQLite commits only then, and it
  // checks the foreign key at the end of the statement, so a missing profile can still show up
  // here.
  if (auto done = stmt.run(); !done) return std::unexpected(profile_write_error(done.error()));
  return total;
}

std::expected<void, StorageError> Storage::record_range(std::int64_t profile, std::uint8_t low, std::uint8_t high,
                                                        std::int64_t measured_at) {
  // Refused before writing: a pair that reads back as no range would erase the saved one.
  if (!valid_range(low, high)) return std::unexpected(StorageError::invalid("vocal range"));
  // One transaction covers both writes, so the profile's current range and its history cannot
  // drift apart when the second one fails.
  auto written = joined_transaction([&](Storage& self) -> std::expected<void, StorageError> {
    STORAGE_TRY(auto update, sqlite::Statement::prepare(self.connection(),
                                                        "UPDATE profiles SET range_low = ?1, range_high = ?2 WHERE id = ?3"));
    update.bind(1, static_cast<std::int64_t>(low)).bind(2, static_cast<std::int64_t>(high)).bind(3, profile);
    STORAGE_CHECK(update.run());
    // The update doubles as the existence check, so an unknown profile is reported before a
    // history row is tried.
    if (sqlite::changes(self.connection()) == 0) return std::unexpected(StorageError::not_found());
    STORAGE_TRY(auto insert, sqlite::Statement::prepare(self.connection(),
                                                        "INSERT INTO range_history (profile_id, measured_at, low, high) "
                                                        "VALUES (?1, ?2, ?3, ?4)"));
    insert.bind(1, profile).bind(2, measured_at).bind(3, static_cast<std::int64_t>(low)).bind(4, static_cast<std::int64_t>(high));
    if (auto done = insert.run(); !done) return std::unexpected(profile_write_error(done.error()));
    return {};
  });
  // Logged after the transaction has returned, so a measurement that was not saved leaves no such
  // entry.
  if (written) log::debug(TARGET, "range recorded", {{"profile", profile}, {"low", low}, {"high", high}});
  return written;
}

// Ordered by measurement time, not by insertion; the id decides between equal times.
std::expected<std::vector<RangeMeasurement>, StorageError> Storage::range_history(std::int64_t profile) {
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(connection(),
                                                    "SELECT measured_at, low, high FROM range_history WHERE "
                                                    "profile_id = ?1 ORDER BY measured_at, id"));
  stmt.bind(1, profile);
  std::vector<RangeMeasurement> result;
  while (true) {
    STORAGE_TRY(const bool row, stmt.step());
    if (!row) break;
    STORAGE_TRY(const std::int64_t measured_at, stmt.int64(0));
    STORAGE_TRY(const std::int64_t low, stmt.int64(1));
    STORAGE_TRY(const std::int64_t high, stmt.int64(2));
    // A stored pair such as 70 to 60 is skipped without an error, so the result can be shorter
    // than the table.
    if (const auto range = valid_range(low, high)) result.push_back({measured_at, range->low, range->high});
  }
  return result;
}

// The earliest usable measurement wins, so a later insert with an older time changes the answer.
// It goes through the full history because unusable rows are filtered in code, and a LIMIT 1 query
// could land on one of them.
std::expected<std::optional<NoteRange>, StorageError> Storage::first_range(std::int64_t profile) {
  STORAGE_TRY(const auto history, range_history(profile));
  if (history.empty()) return std::optional<NoteRange>();
  return std::optional<NoteRange>(NoteRange{history.front().low, history.front().high});
}

// True is returned only by the call that creates the row. Repeating it returns false and keeps the
// first unlock time, so a caller can use the result to announce an achievement once.
std::expected<bool, StorageError> Storage::unlock_achievement(std::int64_t profile, std::string_view code,
                                                              std::int64_t unlocked_at) {
  if (code.empty()) return std::unexpected(StorageError::invalid("achievement code"));
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(connection(),
                                                    "INSERT INTO achievements (profile_id, code, unlocked_at) VALUES "
                                                    "(?1, ?2, ?3) ON CONFLICT(profile_id, code) DO NOTHING"));
  stmt.bind(1, profile).bind(2, code).bind(3, unlocked_at);
  if (auto done = stmt.run(); !done) return std::unexpected(profile_write_error(done.error()));
  // DO NOTHING is a success with no changed row, which is how a repeat is recognised.
  if (sqlite::changes(connection()) == 0) return false;
  log::debug(TARGET, "achievement unlocked", {{"profile", profile}, {"code", code}});
  return true;
}

std::expected<std::vector<Achievement>, StorageError> Storage::list_achievements(std::int64_t profile) {
  // Codes unlocked in the same second come out alphabetically, which keeps the order stable.
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(connection(),
                                                    "SELECT code, unlocked_at FROM achievements WHERE profile_id = ?1 "
                                                    "ORDER BY unlocked_at, code"));
  stmt.bind(1, profile);
  std::vector<Achievement> result;
  while (true) {
    STORAGE_TRY(const bool row, stmt.step());
    if (!row) break;
    Achievement achievement;
    STORAGE_TRY(achievement.code, stmt.text(0));
    STORAGE_TRY(achievement.unlocked_at, stmt.int64(1));
    result.push_back(std::move(achievement));
  }
  return result;
}

}  // namespace tarlumen::storage
