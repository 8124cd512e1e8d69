// Per-profile, per-device calibration: latency offsets and noise gates. Each save is one
// upsert statement, so it is atomic alone and joins a caller's transaction when one is open.
#include <cmath>
#include <string>

#include "sqlite.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/storage/storage.hpp"
#include "try.hpp"

namespace tarlumen::storage {
namespace {

// Reads and writes two kinds of calibration value: a latency offset keyed by profile, input and
// output, and a noise gate keyed by profile and input. Both readers return an empty optional when
// no row exists, so a device that was not calibrated is not an error. Both writers check their
// values first, then upsert, and pass a failed run through the same error mapping.
constexpr const char* TARGET = "tarlumen_storage::calibration";
constexpr double MAX_OFFSET_MS = 300.0;

// A constraint failure becomes not_found, so the caller reads "record not found" and not raw
// database text; other failures keep their own description.
StorageError profile_write_error(const sqlite::Failure& failure) {
  return failure.is_constraint() ? StorageError::not_found() : failure.to_error();
}

}  // namespace

std::expected<std::optional<double>, StorageError> Storage::device_latency(std::int64_t profile,
                                                                           std::string_view input_id,
                                                                           std::string_view output_id) {
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(connection(),
                                                    "SELECT offset_ms FROM device_latency WHERE profile_id = ?1 AND "
                                                    "input_id = ?2 AND output_id = ?3"));
  stmt.bind(1, profile).bind(2, input_id).bind(3, output_id);
  STORAGE_TRY(const bool row, stmt.step());
  // Success without a value, which callers must keep apart from a failed query.
  if (!row) return std::optional<double>();
  return stmt.opt_real(0);
}

std::expected<void, StorageError> Storage::save_device_latency(std::int64_t profile, std::string_view input_id,
                                                               std::string_view output_id, double offset_ms,
                                                               std::int64_t calibrated_at) {
  // isfinite is needed besides the range test: NaN > 300.0 is false, so NaN would pass the second
  // half. The limit is inclusive on both sides: -300.0 is stored, 300.5 is refused.
  if (!std::isfinite(offset_ms) || std::fabs(offset_ms) > MAX_OFFSET_MS) {
    return std::unexpected(StorageError::invalid("latency offset"));
  }
  if (input_id.empty() || output_id.empty()) return std::unexpected(StorageError::invalid("device id"));
  // The order of the ids matters, since input and output are separate parts of the key. A repeated
  // save replaces offset and time together, and the last call wins even when its calibrated_at is
  // older.
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(
                             connection(),
                             "INSERT INTO device_latency (profile_id, input_id, output_id, offset_ms, calibrated_at) "
                             "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(profile_id, input_id, output_id) DO UPDATE SET "
                             "offset_ms = excluded.offset_ms, calibrated_at = excluded.calibrated_at"));
  stmt.bind(1, profile).bind(2, input_id).bind(3, output_id).bind(4, offset_ms).bind(5, calibrated_at);
  if (auto done = stmt.run(); !done) return std::unexpected(profile_write_error(done.error()));
  // Logged once the statement has succeeded. Inside a caller's transaction that is before the
  // commit, so a rollback can still undo a save that was logged.
  log::debug(TARGET, "latency saved",
             {{"profile", profile}, {"input_id", input_id}, {"output_id", output_id}, {"offset_ms", offset_ms}});
  return {};
}

std::expected<std::optional<float>, StorageError> Storage::noise_gate(std::int64_t profile, std::string_view input_id) {
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(connection(),
                                                    "SELECT noise_gate_dbfs FROM input_calibration WHERE profile_id = ?1 "
                                                    "AND input_id = ?2"));
  stmt.bind(1, profile).bind(2, input_id);
  STORAGE_TRY(const bool row, stmt.step());
  if (!row) return std::optional<float>();
  STORAGE_TRY(const double gate, stmt.real(0));
  // save_noise_gate widened a float to double, which is exact, so narrowing here gives back the
  // same float.
  return std::optional<float>(static_cast<float>(gate));
}

std::expected<void, StorageError> Storage::save_noise_gate(std::int64_t profile, std::string_view input_id,
                                                           float noise_gate_dbfs, std::int64_t calibrated_at) {
  // Unlike the latency offset, the gate has no range limit here; only NaN and the infinities are
  // refused.
  if (!std::isfinite(noise_gate_dbfs)) return std::unexpected(StorageError::invalid("noise gate"));
  if (input_id.empty()) return std::unexpected(StorageError::invalid("device id"));
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(
                             connection(),
                             "INSERT INTO input_calibration (profile_id, input_id, noise_gate_dbfs, calibrated_at) "
                             "VALUES (?1, ?2, ?3, ?4) ON CONFLICT(profile_id, input_id) DO UPDATE SET "
                             "noise_gate_dbfs = excluded.noise_gate_dbfs, calibrated_at = excluded.calibrated_at"));
  stmt.bind(1, profile).bind(2, input_id).bind(3, static_cast<double>(noise_gate_dbfs)).bind(4, calibrated_at);
  // Not STORAGE_CHECK, because the failure must pass through profile_write_error first.
  if (auto done = stmt.run(); !done) return std::unexpected(profile_write_error(done.error()));
  log::debug(TARGET, "noise gate saved",
             {{"profile", profile}, {"input_id", input_id}, {"noise_gate_dbfs", noise_gate_dbfs}});
  return {};
}

}  // namespace tarlumen::storage
