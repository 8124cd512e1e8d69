// Profiles (name rule, create/rename/delete, progress, settings) and the app_state store.
#include <limits>
#include <string>

#include "rows.hpp"
#include "sqlite.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/text.hpp"
#include "tarlumen/storage/storage.hpp"
#include "try.hpp"

namespace tarlumen::storage {
namespace {

// Reads and writes the profiles and app_state tables with one prepared statement per operation.
// Names go through check_name before they reach the database, and the UNIQUE constraint then
// decides whether a name is free, so there is no separate lookup. Loading one profile and listing
// them share a column list and a row reader that must stay in step. Operations on an existing
// profile learn from the changed-row count whether the id was there, so that count has to be read
// straight after the statement.
constexpr const char* TARGET = "tarlumen_storage::profiles";
// Counted in code points after trimming, not in bytes: 40 two-byte UTF-8 letters fit although they
// take 80 bytes.
constexpr std::size_t MAX_NAME_CODE_POINTS = 40;

// The order is a contract with read_profile, which reads columns 0 to 9 by position, so a new
// column belongs at the end. The trailing space lets callers append WHERE or ORDER BY.
constexpr const char* PROFILE_COLUMNS =
    "SELECT id, name, created_at, range_low, range_high, settings_json, xp_total, streak_days, "
    "streak_last_day, streak_freeze_week FROM profiles ";

// The statement must be standing on a row selected with PROFILE_COLUMNS. A column that cannot be
// read fails the whole profile.
std::expected<Profile, StorageError> read_profile(const sqlite::Statement& row) {
  Profile p;
  STORAGE_TRY(p.id, row.int64(0));
  STORAGE_TRY(p.name, row.text(1));
  STORAGE_TRY(p.created_at, row.int64(2));
  STORAGE_TRY(const auto low, row.opt_int64(3));
  STORAGE_TRY(const auto high, row.opt_int64(4));
  // The range is kept whole or dropped whole: a stored low of 48 with a NULL high loads as no
  // range.
  p.range = valid_range(low, high);
  STORAGE_TRY(p.settings_json, row.text(5));
  STORAGE_TRY(const std::int64_t xp, row.int64(6));
  // A negative stored total loads as 0, since the field is unsigned.
  p.xp_total = non_negative(xp);
  STORAGE_TRY(const std::int64_t days, row.int64(7));
  p.streak.days = clamp_u32(days);
  STORAGE_TRY(const auto last_day, row.opt_int64(8));
  // A day number that does not fit 32 bits, such as 3000000000, loads as no last day instead of
  // being cut to a wrong one.
  p.streak.last_day = opt_i32(last_day);
  STORAGE_TRY(const auto freeze_week, row.opt_int64(9));
  p.streak.freeze_week = opt_i32(freeze_week);
  return p;
}

// A constraint failure on a statement that writes a name means the name is taken.
StorageError name_write_error(const sqlite::Failure& failure) {
  return failure.is_constraint() ? StorageError::duplicate_name() : failure.to_error();
}

}  // namespace

// Both ends are inclusive, so 60 to 60 is a valid range while 72 to 48 is none. Low at least 0,
// high at most 127 and low not above high together bound both ends, which keeps the narrowing to 8
// bits lossless. Recording a range and reading the history use the same rule.
std::optional<NoteRange> valid_range(std::optional<std::int64_t> low, std::optional<std::int64_t> high) {
  if (!low || !high || *low < 0 || *high > 127 || *low > *high) return std::nullopt;
  return NoteRange{static_cast<std::uint8_t>(*low), static_cast<std::uint8_t>(*high)};
}

namespace profiles {

std::expected<std::string, StorageError> check_name(std::string_view name) {
  const std::string_view trimmed = text::trim(name);
  // The trimmed text is both what gets measured and what gets stored, so outer padding neither
  // counts towards the limit nor makes a taken name look new.
  if (trimmed.empty() || text::code_point_count(trimmed) > MAX_NAME_CODE_POINTS) {
    return std::unexpected(StorageError::invalid("profile name"));
  }
  return std::string(trimmed);
}

}  // namespace profiles

// Only the name and time are written; the other columns take their schema defaults. Reading the
// row back returns those defaults without repeating them here.
std::expected<Profile, StorageError> Storage::create_profile(std::string_view name, std::int64_t created_at) {
  STORAGE_TRY(const std::string checked, profiles::check_name(name));
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(connection(), "INSERT INTO profiles (name, created_at) VALUES (?1, ?2)"));
  stmt.bind(1, std::string_view(checked)).bind(2, created_at);
  if (auto done = stmt.run(); !done) return std::unexpected(name_write_error(done.error()));
  // SQLite keeps this value per connection, so it must be read before another insert on the same
  // one.
  const std::int64_t id = sqlite::last_insert_rowid(connection());
  log::debug(TARGET, "profile created", {{"profile", id}});
  return get_profile(id);
}

// Saving a profile's current name again succeeds, because a row does not conflict with itself and
// SQLite counts a matched row as changed even when the value stays the same.
std::expected<void, StorageError> Storage::rename_profile(std::int64_t id, std::string_view name) {
  STORAGE_TRY(const std::string checked, profiles::check_name(name));
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(connection(), "UPDATE profiles SET name = ?1 WHERE id = ?2"));
  stmt.bind(1, std::string_view(checked)).bind(2, id);
  if (auto done = stmt.run(); !done) return std::unexpected(name_write_error(done.error()));
  // An UPDATE that matches nothing is still a success to SQLite. An unknown id therefore ends
  // here, even when the requested name is taken.
  if (sqlite::changes(connection()) == 0) return std::unexpected(StorageError::not_found());
  log::debug(TARGET, "profile renamed", {{"profile", id}});
  return {};
}

// Tables that reference the profile declare ON DELETE CASCADE, so its sessions, achievements,
// calibrations and daily rows go with it when foreign keys are enforced on the connection.
std::expected<void, StorageError> Storage::delete_profile(std::int64_t id) {
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(connection(), "DELETE FROM profiles WHERE id = ?1"));
  stmt.bind(1, id);
  STORAGE_CHECK(stmt.run());
  // Rows removed by the cascade are not part of this count, so it is 1 or 0.
  if (sqlite::changes(connection()) == 0) return std::unexpected(StorageError::not_found());
  log::debug(TARGET, "profile deleted", {{"profile", id}});
  return {};
}

std::expected<Profile, StorageError> Storage::get_profile(std::int64_t id) {
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(connection(), std::string(PROFILE_COLUMNS) + "WHERE id = ?1"));
  stmt.bind(1, id);
  // The id is the primary key, so one step is enough to find the row or its absence.
  STORAGE_TRY(const bool row, stmt.step());
  if (!row) return std::unexpected(StorageError::not_found());
  return read_profile(stmt);
}

std::expected<std::vector<Profile>, StorageError> Storage::list_profiles() {
  // The id settles the order of profiles created in the same second.
  STORAGE_TRY(auto stmt,
              sqlite::Statement::prepare(connection(), std::string(PROFILE_COLUMNS) + "ORDER BY created_at, id"));
  std::vector<Profile> result;
  while (true) {
    STORAGE_TRY(const bool row, stmt.step());
    if (!row) break;
    // One unreadable row fails the whole list; a partial list is not returned.
    STORAGE_TRY(auto profile, read_profile(stmt));
    result.push_back(std::move(profile));
  }
  return result;
}

// The arguments are new absolute values, not increments: saving 500 over 450 leaves 500. A caller
// has to add earned points to the current total itself.
std::expected<void, StorageError> Storage::update_profile_progress(std::int64_t id, std::uint64_t xp_total,
                                                                   const StreakState& streak) {
  // The column is a signed 64-bit integer.
  if (xp_total > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    // A larger total would turn negative in the cast below and load as 0 the next time.
    return std::unexpected(StorageError::invalid("xp total"));
  }
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(connection(),
                                                    "UPDATE profiles SET xp_total = ?1, streak_days = ?2, "
                                                    "streak_last_day = ?3, streak_freeze_week = ?4 WHERE id = ?5"));
  stmt.bind(1, static_cast<std::int64_t>(xp_total))
      .bind(2, static_cast<std::int64_t>(streak.days))
      .bind(3, opt_wide(streak.last_day))
      .bind(4, opt_wide(streak.freeze_week))
      .bind(5, id);
  STORAGE_CHECK(stmt.run());
  if (sqlite::changes(connection()) == 0) return std::unexpected(StorageError::not_found());
  return {};
}

// The text is stored without being parsed and replaces the old settings as a whole, so a caller
// changing one setting must pass the others along.
std::expected<void, StorageError> Storage::set_profile_settings(std::int64_t id, std::string_view settings_json) {
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(connection(), "UPDATE profiles SET settings_json = ?1 WHERE id = ?2"));
  stmt.bind(1, settings_json).bind(2, id);
  STORAGE_CHECK(stmt.run());
  if (sqlite::changes(connection()) == 0) return std::unexpected(StorageError::not_found());
  return {};
}

// There are three outcomes: an error, an empty optional for an unknown key, and a value. A key
// stored with empty text gives a present but empty string.
std::expected<std::optional<std::string>, StorageError> Storage::get_app_state(std::string_view key) {
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(connection(), "SELECT value FROM app_state WHERE key = ?1"));
  stmt.bind(1, key);
  STORAGE_TRY(const bool row, stmt.step());
  if (!row) return std::optional<std::string>();
  STORAGE_TRY(auto value, stmt.text(0));
  return std::optional<std::string>(std::move(value));
}

std::expected<void, StorageError> Storage::set_app_state(std::string_view key, std::string_view value) {
  // In the conflict branch, excluded is the row that could not be inserted, so its value
  // overwrites the stored one. An insert or an update always applies, so no changed-row check
  // follows.
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(connection(),
                                                    "INSERT INTO app_state (key, value) VALUES (?1, ?2) "
                                                    "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
  stmt.bind(1, key).bind(2, value);
  STORAGE_CHECK(stmt.run());
  return {};
}

}  // namespace tarlumen::storage
