// The job bodies: each runs its storage operations in a fixed order and stops at the first
// error, so no reply is ever partial.
#include "workers/db_jobs.hpp"

#include "tarlumen/core/text.hpp"

namespace tarlumen::app::workers {

namespace {

using storage::StorageError;

// Calling a function here does no database work: it packs its arguments into a closure, which the
// database thread later runs once with its Storage. The closures own their captures, since the
// poster's arguments are gone by then. Errors come back as values through Result; wrap_job turns
// them into a WorkerError or sends the finished record. Because jobs run one at a time, several
// reads inside one job see no other job's writes between them.
template <typename T>
using Result = std::expected<T, StorageError>;

}  // namespace

Body<std::vector<std::string>> library_roots_job() {
  return [](Storage& storage) { return storage.list_library_roots(); };
}

Body<std::vector<SongRow>> song_list_job(std::optional<std::int64_t> profile) {
  return [profile](Storage& storage) { return storage.list_songs(profile); };
}

Body<std::vector<ScanError>> scan_errors_job() {
  return [](Storage& storage) { return storage.list_scan_errors(); };
}

Body<std::vector<Profile>> profile_list_job() {
  return [](Storage& storage) { return storage.list_profiles(); };
}

// The offset goes to the storage as given, not multiplied by kHistoryPage. progress_job reads the
// same list at offset 0 with the same page size, so both must keep using the constant for the
// pages to join up.
Body<std::vector<SessionRow>> history_page_job(std::int64_t profile, std::uint32_t offset) {
  return [profile, offset](Storage& storage) { return storage.list_sessions(profile, kHistoryPage, offset); };
}

Body<std::vector<ExerciseBest>> exercise_bests_job(std::int64_t profile) {
  return [profile](Storage& storage) { return storage.exercise_bests(profile); };
}

Body<Calibration> calibration_job(std::int64_t profile, std::string input_id, std::string output_id) {
  return [profile, input_id = std::move(input_id),
          output_id = std::move(output_id)](Storage& storage) -> Result<Calibration> {
    // The test below catches only a StorageError. An empty optional inside a successful result
    // would pass it and reach the requester as an empty field.
    auto gate = storage.noise_gate(profile, input_id);
    if (!gate) return std::unexpected(std::move(gate.error()));
    auto latency = storage.device_latency(profile, input_id, output_id);
    if (!latency) return std::unexpected(std::move(latency.error()));
    return Calibration{*gate, *latency};
  };
}

Body<PrestartData> prestart_job(std::optional<std::int64_t> profile, std::int64_t song_id) {
  return [profile, song_id](Storage& storage) -> Result<PrestartData> {
    // The song is read first so that a failed lookup ends the job before the queries per
    // difficulty: six with a profile, three without.
    auto song = storage.get_song(song_id);
    if (!song) return std::unexpected(std::move(song.error()));
    PrestartData data;
    data.song = std::move(*song);
    // The index ties three arrays together: i = 1 is "medium" and fills best_scores[1] and
    // leaderboards[1]. Both arrays have a fixed size of 3, so a fourth entry in DIFFICULTIES needs
    // them widened too.
    for (std::size_t i = 0; i < DIFFICULTIES.size(); ++i) {
      // Without a profile the score stays an empty optional, while the leaderboard, which takes no
      // profile, is still read.
      if (profile) {
        auto best = storage.best_score(*profile, song_id, DIFFICULTIES[i]);
        if (!best) return std::unexpected(std::move(best.error()));
        data.best_scores[i] = *best;
      }
      auto board = storage.leaderboard(song_id, DIFFICULTIES[i]);
      if (!board) return std::unexpected(std::move(board.error()));
      data.leaderboards[i] = std::move(*board);
    }
    return data;
  };
}

Body<ProfileChange> select_profile_job(std::int64_t id) {
  // Two separate steps, no transaction: a failed write leaves the active profile unchanged.
  return [id](Storage& storage) -> Result<ProfileChange> {
    // Reading before writing keeps an id whose lookup fails from being stored as the active one,
    // and yields the record for the reply.
    auto profile = storage.get_profile(id);
    if (!profile) return std::unexpected(std::move(profile.error()));
    // The id is stored as decimal text: id 7 becomes "7".
    if (auto saved = storage.set_app_state(kActiveProfileKey, std::to_string(id)); !saved) {
      return std::unexpected(std::move(saved.error()));
    }
    return ProfileActivated{std::move(*profile)};
  };
}

Body<ProfileChange> create_profile_job(std::string name, std::int64_t created_at) {
  // The new row and the active-profile entry commit together or not at all.
  return [name = std::move(name), created_at](Storage& storage) -> Result<ProfileChange> {
    // Both writes must go through tx, the handle the transaction passes in. Capturing by reference
    // is fine because the inner lambda has finished by the time transaction returns its result.
    return storage.transaction([&](Storage& tx) -> Result<ProfileChange> {
      auto profile = tx.create_profile(name, created_at);
      if (!profile) return std::unexpected(std::move(profile.error()));
      // The row has to be created first, since its id is known only from the returned profile.
      if (auto saved = tx.set_app_state(kActiveProfileKey, std::to_string(profile->id)); !saved) {
        return std::unexpected(std::move(saved.error()));
      }
      return ProfileActivated{std::move(*profile)};
    });
  };
}

Body<ProfileChange> delete_profile_job(std::int64_t id) {
  return [id](Storage& storage) -> Result<ProfileChange> {
    if (auto deleted = storage.delete_profile(id); !deleted) return std::unexpected(std::move(deleted.error()));
    // The reply carries no id, so the requester must remember which profile it asked to delete.
    return ProfileDeleted{};
  };
}

Body<ProfileChange> rename_profile_job(std::int64_t id, std::string name) {
  return [id, name = std::move(name)](Storage& storage) -> Result<ProfileChange> {
    if (auto renamed = storage.rename_profile(id, name); !renamed) {
      return std::unexpected(std::move(renamed.error()));
    }
    // The stored name is the checked one: trimmed of white space at both ends.
    auto stored = storage::profiles::check_name(name);
    // If check_name yields an error even though the rename went through, the trimmed input stands
    // in. Either way "  Alto  " is replied as "Alto".
    return ProfileRenamed{id, stored ? std::move(*stored) : std::string(text::trim(name))};
  };
}

Body<ProgressData> progress_job(std::int64_t profile) {
  return [profile](Storage& storage) -> Result<ProgressData> {
    // Offset 0 gives the first page only; later pages come from history_page_job.
    auto history = storage.list_sessions(profile, kHistoryPage, 0);
    if (!history) return std::unexpected(std::move(history.error()));
    auto achievements = storage.list_achievements(profile);
    if (!achievements) return std::unexpected(std::move(achievements.error()));
    auto ranges = storage.range_history(profile);
    if (!ranges) return std::unexpected(std::move(ranges.error()));
    return ProgressData{std::move(*history), std::move(*achievements), std::move(*ranges)};
  };
}

Body<ScanIndex> scan_index_job() {
  return [](Storage& storage) -> Result<ScanIndex> {
    auto roots = storage.list_library_roots();
    if (!roots) return std::unexpected(std::move(roots.error()));
    auto known = storage.known_files();
    if (!known) return std::unexpected(std::move(known.error()));
    return ScanIndex{std::move(*roots), std::move(*known)};
  };
}

namespace {

// Shared by the reload and the scan job, so both reply the same record read in the same order.
Result<LibraryLists> read_lists(Storage& storage, std::optional<std::int64_t> profile) {
  auto songs = storage.list_songs(profile);
  if (!songs) return std::unexpected(std::move(songs.error()));
  auto errors = storage.list_scan_errors();
  if (!errors) return std::unexpected(std::move(errors.error()));
  return LibraryLists{std::move(*songs), std::move(*errors)};
}

}  // namespace

Body<LibraryLists> library_reload_job(std::optional<std::int64_t> profile) {
  return [profile](Storage& storage) { return read_lists(storage, profile); };
}

Body<LibraryLists> apply_scan_job(ScanApply scan) {
  // A failed read after a successful apply replies the error; the applied scan stays committed.
  return [scan = std::move(scan)](Storage& storage) -> Result<LibraryLists> {
    // The lambda is not mutable, so scan is const here: its lists cannot be moved from, and
    // scan.profile is still intact for the read below.
    if (auto applied = storage.apply_scan(scan.songs, scan.failed, scan.unchanged, scan.roots, scan.now); !applied) {
      return std::unexpected(std::move(applied.error()));
    }
    // Reading after the apply, in the same job, makes the lists show the scan just applied without
    // a separate reload.
    return read_lists(storage, scan.profile);
  };
}

Body<double> practice_today_job(std::int64_t profile, std::int32_t day) {
  return [profile, day](Storage& storage) { return storage.practice_seconds(profile, day); };
}

Body<void> save_range_job(std::int64_t profile, std::uint8_t low, std::uint8_t high, std::int64_t measured_at) {
  return [=](Storage& storage) { return storage.record_range(profile, low, high, measured_at); };
}

Body<void> save_noise_gate_job(std::int64_t profile, std::string input_id, float noise_gate_dbfs,
                               std::int64_t calibrated_at) {
  // The string is moved in by name; [=] copies the remaining numbers.
  return [=, input_id = std::move(input_id)](Storage& storage) {
    return storage.save_noise_gate(profile, input_id, noise_gate_dbfs, calibrated_at);
  };
}

// Does nothing with the Storage. As jobs run in posting order, its reply tells that the jobs
// posted before it have run, whether they succeeded or not.
Body<void> barrier_job() {
  // The return type must be spelled out, because a bare {} gives the compiler nothing to deduce it
  // from.
  return [](Storage&) -> Result<void> { return {}; };
}

Body<void> save_latency_job(std::int64_t profile, std::string input_id, std::string output_id, double offset_ms,
                            std::int64_t calibrated_at) {
  return [=, input_id = std::move(input_id), output_id = std::move(output_id)](Storage& storage) {
    // Uses the same profile, input and output ids that calibration_job looks the latency up by;
    // the noise gate goes by profile and input alone.
    return storage.save_device_latency(profile, input_id, output_id, offset_ms, calibrated_at);
  };
}

Body<void> save_settings_job(std::int64_t profile, std::string settings_json) {
  return [profile, settings_json = std::move(settings_json)](Storage& storage) {
    // The text is passed on as it is; nothing here parses or checks the JSON.
    return storage.set_profile_settings(profile, settings_json);
  };
}

Body<void> add_library_root_job(std::string path, std::int64_t added_at) {
  return [path = std::move(path), added_at](Storage& storage) { return storage.add_library_root(path, added_at); };
}

Body<void> remove_library_root_job(std::string path) {
  return [path = std::move(path)](Storage& storage) { return storage.remove_library_root(path); };
}

}  // namespace tarlumen::app::workers
