// Every piece of database work the interface and the library scan ask for, as job bodies for
// DbWorker::request / DbWorker::call, with the records their replies carry. Inputs are copied
// or moved in by the poster; jobs take no time stamps of their own.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "workers/db.hpp"

namespace tarlumen::app::workers {

using storage::Achievement;
using storage::ExerciseBest;
using storage::IndexedSong;
using storage::KnownFile;
using storage::LeaderboardEntry;
using storage::Profile;
using storage::RangeMeasurement;
using storage::ScanError;
using storage::SessionRow;
using storage::SongRow;

// Sessions per history page.
inline constexpr std::uint32_t kHistoryPage = 50;

// The difficulties of a song, in the order of the pre-start data.
inline constexpr std::array<std::string_view, 3> DIFFICULTIES = {"easy", "medium", "hard"};

// The application-state key of the active profile.
inline constexpr std::string_view kActiveProfileKey = "active_profile_id";

// What the four profile jobs reply.
struct ProfileActivated {
  Profile profile;  // now the active one
};
struct ProfileDeleted {};
struct ProfileRenamed {
  std::int64_t id = 0;
  std::string name;  // as stored, without surrounding white space
};
using ProfileChange = std::variant<ProfileActivated, ProfileDeleted, ProfileRenamed>;

struct Calibration {
  std::optional<float> noise_gate_dbfs;
  std::optional<double> latency_ms;
};

// By difficulty, in the order of DIFFICULTIES.
struct PrestartData {
  SongRow song;
  std::array<std::optional<std::uint32_t>, 3> best_scores;  // all empty without a profile
  std::array<std::vector<LeaderboardEntry>, 3> leaderboards;
};

struct ProgressData {
  std::vector<SessionRow> history;  // first page
  std::vector<Achievement> achievements;
  std::vector<RangeMeasurement> ranges;
};

struct ScanIndex {
  std::vector<std::string> roots;
  std::unordered_map<std::string, KnownFile> known_files;
};

struct LibraryLists {
  std::vector<SongRow> songs;
  std::vector<ScanError> scan_errors;
};

// What the library scan hands to the database at its end.
struct ScanApply {
  std::optional<std::int64_t> profile;
  std::vector<IndexedSong> songs;
  std::vector<ScanError> failed;
  std::vector<std::string> unchanged;
  std::vector<std::string> roots;
  std::int64_t now = 0;
};

Body<std::vector<std::string>> library_roots_job();
Body<std::vector<SongRow>> song_list_job(std::optional<std::int64_t> profile);
Body<std::vector<ScanError>> scan_errors_job();
Body<std::vector<Profile>> profile_list_job();
Body<std::vector<SessionRow>> history_page_job(std::int64_t profile, std::uint32_t offset);
Body<std::vector<ExerciseBest>> exercise_bests_job(std::int64_t profile);
Body<Calibration> calibration_job(std::int64_t profile, std::string input_id, std::string output_id);
Body<PrestartData> prestart_job(std::optional<std::int64_t> profile, std::int64_t song_id);
Body<ProfileChange> select_profile_job(std::int64_t id);
Body<ProfileChange> create_profile_job(std::string name, std::int64_t created_at);
Body<ProfileChange> delete_profile_job(std::int64_t id);
Body<ProfileChange> rename_profile_job(std::int64_t id, std::string name);
Body<ProgressData> progress_job(std::int64_t profile);
Body<ScanIndex> scan_index_job();
Body<LibraryLists> library_reload_job(std::optional<std::int64_t> profile);
Body<LibraryLists> apply_scan_job(ScanApply scan);
Body<double> practice_today_job(std::int64_t profile, std::int32_t day);
Body<void> save_range_job(std::int64_t profile, std::uint8_t low, std::uint8_t high, std::int64_t measured_at);
Body<void> save_noise_gate_job(std::int64_t profile, std::string input_id, float noise_gate_dbfs,
                               std::int64_t calibrated_at);
Body<void> barrier_job();
Body<void> save_latency_job(std::int64_t profile, std::string input_id, std::string output_id, double offset_ms,
                            std::int64_t calibrated_at);
Body<void> save_settings_job(std::int64_t profile, std::string settings_json);
Body<void> add_library_root_job(std::string path, std::int64_t added_at);
Body<void> remove_library_root_job(std::string path);

// The save-attempt job. The save itself belongs to the singing session: `save` is its
// `finish::save_attempt` (Storage&, Attempt&&) -> std::expected<Outcome, StorageError>, which
// runs its own transaction. The job reads neither the attempt nor the outcome: it moves the
// attempt in whole and replies the outcome whole.
template <typename Attempt, typename Save>
auto save_attempt_job(Attempt attempt, Save save)
    -> Body<typename std::invoke_result_t<Save&, Storage&, Attempt&&>::value_type> {
  return [attempt = std::move(attempt), save = std::move(save)](Storage& storage) mutable {
    return save(storage, std::move(attempt));
  };
}

}  // namespace tarlumen::app::workers
