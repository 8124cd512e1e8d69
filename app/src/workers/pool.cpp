// The task pool's workers: they share one job queue, run each job under a guard and ask for
// a repaint after every job so the owner's next poll comes soon.
#include "workers/pool.hpp"

#include <exception>
#include <string>
#include <system_error>

#include "tarlumen/core/thread.hpp"
#include "workers/guard.hpp"

namespace tarlumen::app::workers {

namespace {

void run_job(TaskJob& job) {
  run_guarded(kPoolLogTarget, [&] { job(); });
  job = nullptr;  // an unsent reply closes here, so the owner sees a lost job
}

void worker_loop(const std::string& name, QueueReceiver<TaskJob> jobs, Repaint repaint) {
  set_current_thread_name(name);
  while (auto job = jobs.receive()) {
    run_job(*job);
    repaint.now();
  }
}

}  // namespace

TaskPool TaskPool::start(std::size_t count, Repaint repaint, ThreadStarter start_thread) {
  if (!start_thread) start_thread = start_std_thread;
  auto [sender, receiver] = make_queue<TaskJob>();
  TaskPool pool;
  pool.jobs_ = std::move(sender);
  const std::size_t workers = count == 0 ? 1 : count;
  for (std::size_t i = 0; i < workers; ++i) {
    std::string name = "tarlumen-task-" + std::to_string(i);
    try {
      pool.threads_.push_back(start_thread([name, receiver, repaint]() mutable {
        // Jobs are guarded; what gets here comes from the loop itself (the queue or the
        // repaint request), and this worker ends after saying so.
        run_guarded(kPoolLogTarget, [&] { worker_loop(name, std::move(receiver), std::move(repaint)); });
      }));
    } catch (const std::exception& failure) {
      log::error(kPoolLogTarget, "cannot start a task thread", {{"error", failure.what()}});
    }
  }
  return pool;
}

void TaskPool::post(TaskJob job) {
  if (jobs_ && threads_.empty()) {
    log::error(kPoolLogTarget, "the task pool has no threads");
    return;  // `job` dies here and closes its reply
  }
  if (!jobs_.send(std::move(job))) log::error(kPoolLogTarget, "the task pool is not running");
}

void TaskPool::shutdown() {
  jobs_.reset();
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.detach();
  }
  threads_.clear();
}

}  // namespace tarlumen::app::workers
