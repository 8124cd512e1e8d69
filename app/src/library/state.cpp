/*
 * Starts scans and merges finished replies into the lists the screens read. Replies arrive by
 * three routes, first load, reload and scan, and take effect only inside poll, so it has to be
 * called repeatedly.
 */
#include "library/state.hpp"

#include <utility>

namespace tarlumen::app::library {

ScanTask start_scan(workers::TaskPool& pool, workers::DbClient db, std::optional<std::int64_t> profile,
                    ScanBody body) {
  ScanRequest request{profile, std::move(db)};
  // Copied before the request is moved into the job, so owner and job share the same flag and
  // counters.
  auto cancel = request.cancel;
  auto progress = request.progress;
  return ScanTask{pool.spawn(scan_job(std::move(request), std::move(body))), std::move(cancel), std::move(progress)};
}

void LibraryState::request_songs(workers::DbWorker& db, std::optional<std::int64_t> profile) {
  if (songs.is_loaded()) {
    reload.reset();
    reload.emplace(Reload{db.request(workers::library_reload_job(profile)), profile});
    return;
  }
  songs.start(db.request(workers::song_list_job(profile)));
  scan_errors.start(db.request(workers::scan_errors_job()));
}

std::optional<workers::WorkerError> LibraryState::poll(workers::DbWorker& db) {
  const bool songs_were_loading = songs.is_waiting();
  songs.poll();
  scan_errors.poll();
  if (songs_were_loading && !songs.is_waiting()) ++generation;

  if (reload) {
    if (auto lists = reload->reply.poll()) {
      reload.reset();
      // A failed reload is dropped: the old lists and the generation stay as they are.
      if (*lists) {
        songs.set_loaded(std::move((*lists)->songs));
        scan_errors.set_loaded(std::move((*lists)->scan_errors));
        ++generation;
      }
    }
  }

  if (!scan_task) return std::nullopt;
  auto finished = scan_task->handle.poll();
  if (!finished) return std::nullopt;
  // Cleared before the error checks, so a failed scan does not remain as the running one; the
  // reply lives on in `finished`.
  scan_task.reset();
  // The outer error is a job that never answered (Kind::Internal), the inner one the scan's.
  if (!*finished) return std::move(finished->error());
  if (!**finished) return std::move((*finished)->error());
  ScanResult& result = ***finished;
  // Reached by cancelled scans too, whose reply also carries reloaded lists.
  last_scan = result.summary;
  std::optional<Reload> dropped = std::exchange(reload, std::nullopt);
  songs.set_loaded(std::move(result.songs));
  scan_errors.set_loaded(std::move(result.errors));
  ++generation;
  if (dropped) reload.emplace(Reload{db.request(workers::library_reload_job(dropped->profile)), dropped->profile});
  return std::nullopt;
}

}  // namespace tarlumen::app::library
