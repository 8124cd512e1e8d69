/*
 * Runs a whole scan on the calling thread: it fetches the stored folders and known files, walks
 * the disk, then makes one more database call that either applies the walk or, after a cancel,
 * just reloads the lists. Either way the caller gets lists that come from the database, with this
 * walk's folder errors added at the end. A failed database call ends the scan at once with its
 * error, which the job wrapper logs before handing the reply on.
 */
#include "library/scan_job.hpp"

#include <ctime>
#include <utility>

#include "library/task_failure.hpp"
#include "tarlumen/core/log.hpp"
#include "workers/db_jobs.hpp"

namespace tarlumen::app::library {

std::string summary_text(const ScanSummary& summary) {
  return "ScanSummary { songs_total: " + std::to_string(summary.songs_total) +
         ", parsed: " + std::to_string(summary.parsed) + ", errors: " + std::to_string(summary.errors) +
         ", elapsed_ms: " + std::to_string(summary.elapsed_ms) +
         ", cancelled: " + (summary.cancelled ? "true" : "false") + " }";
}

ScanReply run_scan(std::optional<std::int64_t> profile, workers::DbClient& db, const std::atomic<bool>& cancel,
                   ScanProgress& progress, const scan::WalkOptions& walk) {
  const auto start = std::chrono::steady_clock::now();
  auto index = db.call(workers::scan_index_job());
  if (!index) return std::unexpected(std::move(index.error()));

  std::vector<std::filesystem::path> roots(index->roots.begin(), index->roots.end());
  scan::ScanOutput out = scan::scan_library(roots, index->known_files, cancel, progress, walk);
  // The flag is read once more because it may be set after the walk's last check; from here on a
  // cancel no longer stops the write.
  const bool cancelled = out.cancelled || cancel.load(std::memory_order_relaxed);
  // Counted now, since the apply branch below moves the songs out of the walk's output.
  const std::uint64_t parsed = cancelled ? 0 : out.songs.size();

  workers::Reply<workers::LibraryLists> lists = [&]() -> workers::Reply<workers::LibraryLists> {
    if (cancelled) {
      log::info(kLogTarget, "library scan cancelled, cache is left unchanged");
      return db.call(workers::library_reload_job(profile));
    }
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    return db.call(workers::apply_scan_job(workers::ScanApply{profile, std::move(out.songs), std::move(out.errors),
                                                    std::move(out.unchanged), std::move(index->roots), now}));
  }();
  if (!lists) return std::unexpected(std::move(lists.error()));

  ScanResult result{std::move(lists->songs), std::move(lists->scan_errors), {}};
  // Folder errors are not part of what was applied, so they join the reply here, before the
  // summary counts its errors.
  for (auto& error : out.folder_errors) result.errors.push_back(std::move(error));
  result.summary = ScanSummary{result.songs.size(), parsed, result.errors.size(),
                               scan::elapsed_ms_since(start), cancelled};
  log::debug(kLogTarget, "library scan applied", {{"summary", summary_text(result.summary)}});
  return result;
}

std::move_only_function<ScanReply()> scan_job(ScanRequest request, ScanBody body) {
  // The closure owns the request, so the cancel flag and counters stay alive while it exists, even
  // if the scan's owner drops its pointers.
  return [request = std::move(request), body = std::move(body)]() mutable -> ScanReply {
    ScanReply reply = body ? body(request) : run_scan(request.profile, request.db, *request.cancel, *request.progress);
    if (!reply) log_task_failure(workers::reply_text(reply.error()));
    return reply;
  };
}

}  // namespace tarlumen::app::library
