// Storage: the one connection to the database file and every operation on its tables.
//
// Invariants: a Storage exists only after a successful open (file at SCHEMA_VERSION, foreign
// keys on). It is used by one thread at a time (the connection has no mutex of its own).
// in_transaction_ is set exactly while the body of transaction() or joined_transaction() runs;
// transaction() never nests (Invalid "nested transaction"), joined_transaction() joins an open one.
// Statements are prepared on each call and never kept; every value is bound, never spliced.
#pragma once

#include <cstdint>
#include <exception>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tarlumen/storage/error.hpp"
#include "tarlumen/storage/library.hpp"
#include "tarlumen/storage/profiles.hpp"
#include "tarlumen/storage/sessions.hpp"

struct sqlite3;

namespace tarlumen::storage {

// Newest schema version this build knows.
inline constexpr std::int64_t SCHEMA_VERSION = 1;

template <typename R>
struct is_storage_result : std::false_type {};
template <typename T>
struct is_storage_result<std::expected<T, StorageError>> : std::true_type {};

class Storage {
 public:
  // Creates the folder and the file when missing and migrates to SCHEMA_VERSION.
  static std::expected<Storage, StorageError> open(const std::filesystem::path& path);

  Storage(Storage&&) noexcept = default;
  Storage& operator=(Storage&&) noexcept = default;
  ~Storage() = default;

  std::expected<std::int64_t, StorageError> schema_version();
  bool in_transaction() const { return in_transaction_; }

  // Runs body(Storage&) -> std::expected<T, StorageError> inside one BEGIN IMMEDIATE
  // transaction: commit on success, rollback on an error or an exception (which is rethrown).
  template <typename F>
  auto transaction(F&& body) -> std::invoke_result_t<F&, Storage&> {
    using R = std::invoke_result_t<F&, Storage&>;
    static_assert(is_storage_result<R>::value, "a transaction body returns std::expected<T, StorageError>");
    if (in_transaction_) return std::unexpected(StorageError::invalid("nested transaction"));
    return run_transaction<R>(body);
  }

  // Like transaction(), but runs the body directly inside a transaction that is already open.
  template <typename F>
  auto joined_transaction(F&& body) -> std::invoke_result_t<F&, Storage&> {
    using R = std::invoke_result_t<F&, Storage&>;
    static_assert(is_storage_result<R>::value, "a transaction body returns std::expected<T, StorageError>");
    if (in_transaction_) return body(*this);
    return run_transaction<R>(body);
  }

  // Library.
  std::expected<std::uint64_t, StorageError> apply_scan(const std::vector<IndexedSong>& songs,
                                                        const std::vector<ScanError>& errors,
                                                        const std::vector<std::string>& unchanged,
                                                        const std::vector<std::string>& roots, std::int64_t now);
  std::expected<std::vector<SongRow>, StorageError> list_songs(std::optional<std::int64_t> profile);
  std::expected<SongRow, StorageError> get_song(std::int64_t id);
  std::expected<std::unordered_map<std::string, KnownFile>, StorageError> known_files();
  std::expected<std::vector<ScanError>, StorageError> list_scan_errors();
  std::expected<std::vector<std::string>, StorageError> list_library_roots();
  std::expected<void, StorageError> add_library_root(std::string_view path, std::int64_t added_at);
  std::expected<void, StorageError> remove_library_root(std::string_view path);

  // Profiles and application state.
  std::expected<Profile, StorageError> create_profile(std::string_view name, std::int64_t created_at);
  std::expected<void, StorageError> rename_profile(std::int64_t id, std::string_view name);
  std::expected<void, StorageError> delete_profile(std::int64_t id);
  std::expected<Profile, StorageError> get_profile(std::int64_t id);
  std::expected<std::vector<Profile>, StorageError> list_profiles();
  std::expected<void, StorageError> update_profile_progress(std::int64_t id, std::uint64_t xp_total,
                                                            const StreakState& streak);
  std::expected<void, StorageError> set_profile_settings(std::int64_t id, std::string_view settings_json);
  std::expected<std::optional<std::string>, StorageError> get_app_state(std::string_view key);
  std::expected<void, StorageError> set_app_state(std::string_view key, std::string_view value);

  // Sessions.
  std::expected<std::int64_t, StorageError> insert_session(const NewSession& session);
  std::expected<std::optional<std::uint32_t>, StorageError> best_score(std::int64_t profile, std::int64_t song_id,
                                                                       std::string_view difficulty);
  std::expected<SongStats, StorageError> song_stats(std::int64_t profile);
  std::expected<std::vector<LeaderboardEntry>, StorageError> leaderboard(std::int64_t song_id,
                                                                         std::string_view difficulty);
  std::expected<std::vector<SessionRow>, StorageError> list_sessions(std::int64_t profile, std::uint32_t limit,
                                                                     std::uint32_t offset);
  std::expected<std::vector<ExerciseBest>, StorageError> exercise_bests(std::int64_t profile);
  std::expected<std::vector<std::string>, StorageError> passed_exercises(std::int64_t profile);

  // Practice time, vocal range, achievements.
  std::expected<double, StorageError> practice_seconds(std::int64_t profile, std::int32_t day);
  std::expected<double, StorageError> add_practice_seconds(std::int64_t profile, std::int32_t day, double seconds);
  std::expected<void, StorageError> record_range(std::int64_t profile, std::uint8_t low, std::uint8_t high,
                                                 std::int64_t measured_at);
  std::expected<std::vector<RangeMeasurement>, StorageError> range_history(std::int64_t profile);
  std::expected<std::optional<NoteRange>, StorageError> first_range(std::int64_t profile);
  std::expected<bool, StorageError> unlock_achievement(std::int64_t profile, std::string_view code,
                                                       std::int64_t unlocked_at);
  std::expected<std::vector<Achievement>, StorageError> list_achievements(std::int64_t profile);

  // Calibration.
  std::expected<std::optional<double>, StorageError> device_latency(std::int64_t profile, std::string_view input_id,
                                                                    std::string_view output_id);
  std::expected<void, StorageError> save_device_latency(std::int64_t profile, std::string_view input_id,
                                                        std::string_view output_id, double offset_ms,
                                                        std::int64_t calibrated_at);
  std::expected<std::optional<float>, StorageError> noise_gate(std::int64_t profile, std::string_view input_id);
  std::expected<void, StorageError> save_noise_gate(std::int64_t profile, std::string_view input_id,
                                                    float noise_gate_dbfs, std::int64_t calibrated_at);

  // The raw connection, for this library's own statements.
  sqlite3* connection() const { return connection_.get(); }

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };

  explicit Storage(sqlite3* db) : connection_(db) {}

  std::expected<void, StorageError> begin_immediate();
  std::expected<void, StorageError> commit();
  void rollback();

  template <typename R, typename F>
  R run_transaction(F& body) {
    if (auto begun = begin_immediate(); !begun) return std::unexpected(begun.error());
    in_transaction_ = true;
    std::optional<R> result;
    try {
      result.emplace(body(*this));
    } catch (...) {
      in_transaction_ = false;
      rollback();
      throw;
    }
    in_transaction_ = false;
    if (!*result) {
      rollback();
      return std::move(*result);
    }
    if (auto committed = commit(); !committed) {
      rollback();
      return std::unexpected(committed.error());
    }
    return std::move(*result);
  }

  std::unique_ptr<sqlite3, Closer> connection_;
  bool in_transaction_ = false;
};

}  // namespace tarlumen::storage
