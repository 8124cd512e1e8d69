// One library scan as a task-pool job: ask the database for the known files and the library
// folders, walk them, and either apply the walk's result in one transaction or, when the scan
// was cancelled, only read the lists again. The job blocks on the database thread three times
// at most and never touches the interface; its owner polls the reply.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/scan.hpp"
#include "workers/db.hpp"

namespace tarlumen::app::library {

inline constexpr const char* kLogTarget = "tarlumen_app::library";

// Totals of one scan, logged and kept by the library state.
struct ScanSummary {
  std::uint64_t songs_total = 0;  // song rows in the returned list
  std::uint64_t parsed = 0;       // songs indexed by this scan; 0 when cancelled
  std::uint64_t errors = 0;       // rows in the returned error list, folder errors included
  std::uint64_t elapsed_ms = 0;   // since the scan began, database work included
  bool cancelled = false;         // nothing was written
  friend bool operator==(const ScanSummary&, const ScanSummary&) = default;
};

// "ScanSummary { songs_total: 3, parsed: 1, errors: 0, elapsed_ms: 12, cancelled: false }"
std::string summary_text(const ScanSummary& summary);

// The scan's success value: the lists as the database holds them afterwards.
struct ScanResult {
  std::vector<storage::SongRow> songs;  // rows not missing, in id order, with the profile's best scores
  std::vector<ScanError> errors;        // stored file errors by path, then this scan's folder errors
  ScanSummary summary;
};

using ScanReply = std::expected<ScanResult, workers::WorkerError>;

// What one scan task owns besides its reply channel.
struct ScanRequest {
  std::optional<std::int64_t> profile;  // whose best scores the reloaded list carries
  workers::DbClient db;
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<ScanProgress> progress = std::make_shared<ScanProgress>();
};

// The whole scan on the calling thread (a task-pool thread: it waits for the database).
ScanReply run_scan(std::optional<std::int64_t> profile, workers::DbClient& db, const std::atomic<bool>& cancel,
                   ScanProgress& progress, const scan::WalkOptions& walk = {});

// The body a scan task runs; run_scan unless a test puts another in.
using ScanBody = std::function<ScanReply(ScanRequest&)>;

// The task-pool job: runs the body, logs a failure as "task failed", and returns the reply for
// the pool to send (a reply nobody waits for any more is dropped quietly).
std::move_only_function<ScanReply()> scan_job(ScanRequest request, ScanBody body = {});

}  // namespace tarlumen::app::library
