// The interface's one copy of the song library: the song list of the active profile, the
// files with errors, the requests that fill both, the running scan task and the summary of the
// last scan. It lives on the main thread; screens read it while they draw, ask for a (re)load
// with request_songs, and App::pump polls it once per frame. Lists are replaced whole, never
// edited, and every replacement of the song list raises `generation`, so a reader that keeps
// positions into the list (or failed covers) knows when to compute them again.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/scan_job.hpp"
#include "workers/db.hpp"
#include "workers/db_jobs.hpp"
#include "workers/pool.hpp"
#include "workers/request_state.hpp"

namespace tarlumen::app::library {

// One list and how far its loading got: Idle, Waiting (the reply), Loaded or Failed.
template <typename T>
using LibraryLoad = workers::RequestState<T>;

// The running scan: its reply, its cancel flag (set by the owner) and its counters.
struct ScanTask {
  workers::TaskHandle<ScanReply> handle;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::shared_ptr<ScanProgress> progress;
};

// Posts library::scan_job with a new cancel flag and new counters at zero.
ScanTask start_scan(workers::TaskPool& pool, workers::DbClient db, std::optional<std::int64_t> profile,
                    ScanBody body = {});

struct LibraryState {
  LibraryLoad<std::vector<storage::SongRow>> songs;
  LibraryLoad<std::vector<ScanError>> scan_errors;
  // A refresh of both lists while `songs` stays loaded, with the profile it was asked for.
  struct Reload {
    workers::DbReply<workers::LibraryLists> reply;
    std::optional<std::int64_t> profile;
  };
  std::optional<Reload> reload;
  std::optional<ScanTask> scan_task;
  std::optional<ScanSummary> last_scan;
  std::uint64_t generation = 0;  // raised on every replacement of `songs`, a failed load included

  // Loaded: a reload of both lists replaces any pending one. Otherwise both lists are asked for
  // again and an earlier pending reply is abandoned.
  void request_songs(workers::DbWorker& db, std::optional<std::int64_t> profile);

  // Takes whatever replies have come, without blocking; the error of a failed scan. A scan
  // result drops a pending reload, whose reply may be older than the scan's lists, and asks for
  // the lists again for that reload's profile, since it may also be newer (a saved attempt).
  std::optional<workers::WorkerError> poll(workers::DbWorker& db);
};

}  // namespace tarlumen::app::library
