// The database thread's loop, its start and stop, and the diagnostic form of storage errors.
#include "workers/db.hpp"

#include <algorithm>
#include <exception>
#include <string_view>
#include <system_error>

#include "tarlumen/core/thread.hpp"
#include "workers/guard.hpp"

namespace tarlumen::app::workers {

namespace {

using Kind = StorageError::Kind;

// Quoted with backslash escapes, so control characters in a SQLite message stay on one line.
std::string escaped_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          constexpr char digits[] = "0123456789abcdef";
          out += "\\u{";
          out += digits[(c >> 4) & 0xF];
          out += digits[c & 0xF];
          out += '}';
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string debug_text(const StorageError& error) {
  switch (error.kind) {
    case Kind::SchemaTooNew:
      return "SchemaTooNew { found: " + std::to_string(error.found) + ", supported: " +
             std::to_string(error.supported) + " }";
    case Kind::NotFound:
      return "NotFound";
    case Kind::DuplicateName:
      return "DuplicateName";
    case Kind::Invalid:
      return "Invalid(" + escaped_quoted(error.text) + ")";
    case Kind::Db:
      break;
  }
  return "Db(" + escaped_quoted(error.text) + ")";
}

WorkerError report_failure(const StorageError& error) {
  log::error(kDbLogTarget, "db job failed", {{"error", error.message()}});
  return from_storage(error);
}

namespace {

using workers::DbJob;
using workers::MonotonicClock;
using workers::QueueReceiver;

constexpr auto kSlowJob = std::chrono::milliseconds(50);

// Everything the thread owns, released in this order when the loop ends: the connection
// first, then the job queue (dropping what is still queued), then the repaint handle.
struct LoopState {
  Repaint repaint;
  QueueReceiver<DbJob> jobs;
  std::optional<Storage> storage;
  MonotonicClock clock;
};

void run_job(DbJob& job, Storage& storage) {
  run_guarded(kDbLogTarget, [&] { job(storage); });
  job = nullptr;  // what it captured, an unsent reply among it, goes now
}

void worker_loop(LoopState& state) {
  log::debug(kDbLogTarget, "database thread started");
  while (auto job = state.jobs.receive()) {
    if (!*job) break;  // the stop request
    const auto started = state.clock();
    run_job(*job, *state.storage);
    const auto elapsed = std::max(state.clock() - started, std::chrono::steady_clock::duration::zero());
    if (elapsed > kSlowJob) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
      log::debug(kDbLogTarget, "slow db job", {{"elapsed_ms", static_cast<std::int64_t>(ms)}});
    }
    state.repaint.now();
  }
  log::debug(kDbLogTarget, "database thread stopped");
  state.storage.reset();
  state.jobs.reset();
  state.repaint = Repaint();
}

// The thread's entry; records whether the loop itself failed, for the join.
void thread_main(LoopState& state, std::atomic<bool>& panicked) {
  set_current_thread_name("tarlumen-db");
  try {
    worker_loop(state);
  } catch (...) {
    panicked.store(true);
  }
}

}  // namespace

}  // namespace tarlumen::app::workers

namespace tarlumen::app::workers {

DbWorker DbWorker::start(Storage storage, Repaint repaint, DbWorkerOptions options) {
  auto [sender, receiver] = make_queue<DbJob>();
  DbWorker worker;
  worker.client_ = DbClient(std::move(sender));
  worker.panicked_ = std::make_shared<std::atomic<bool>>(false);

  auto state = std::make_unique<workers::LoopState>();
  state->repaint = std::move(repaint);
  state->jobs = std::move(receiver);
  state->storage.emplace(std::move(storage));
  state->clock = options.clock ? std::move(options.clock) : MonotonicClock(&std::chrono::steady_clock::now);
  const ThreadStarter start_thread = options.start_thread ? std::move(options.start_thread) : start_std_thread;

  try {
    worker.thread_.emplace(start_thread([state = std::move(state), panicked = worker.panicked_]() {
      workers::thread_main(*state, *panicked);
    }));
  } catch (const std::exception& failure) {
    // The entry died with the failed start, and with it the Storage and the queue's receiving
    // side: every later request finds the thread not running.
    log::error(workers::kDbLogTarget, "cannot start the database thread", {{"error", failure.what()}});
  }
  return worker;
}

void DbWorker::shutdown() {
  client_.send_stop();  // a thread that is gone already needs no stop request
  if (!thread_) return;
  std::thread thread = std::move(*thread_);
  thread_.reset();
  if (thread.joinable()) thread.join();
  if (panicked_ && panicked_->load()) log::error(workers::kDbLogTarget, "the database thread panicked");
}

}  // namespace tarlumen::app::workers
