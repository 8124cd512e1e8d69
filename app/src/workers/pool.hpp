// The task pool: a few worker threads for file and device work that would stall a frame.
// Each posted job gives a TaskHandle that its owner polls once per frame; the interface
// thread never waits for a job. The pool is let go at exit without waiting for its threads.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "tarlumen/core/log.hpp"
#include "tarlumen/core/repaint.hpp"
#include "workers/channel.hpp"
#include "workers/error.hpp"
#include "workers/threads.hpp"

namespace tarlumen::app::workers {

inline constexpr const char* kPoolLogTarget = "tarlumen_app::workers::pool";

using TaskJob = std::move_only_function<void()>;

namespace detail {
template <typename T>
using TaskMessage = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
}

// The owner's side of one posted job.
template <typename T>
class TaskHandle {
 public:
  explicit TaskHandle(ReplyReceiver<detail::TaskMessage<T>> receiver) : receiver_(std::move(receiver)) {}

  // Never blocks: nothing while the job runs; its value once; Kind::Internal once when the
  // job was dropped unrun or failed; nothing after that.
  std::optional<std::expected<T, WorkerError>> poll() {
    if (finished_) return std::nullopt;
    std::optional<detail::TaskMessage<T>> message;
    switch (receiver_.try_receive(message)) {
      case ReplyStatus::Empty:
        return std::nullopt;
      case ReplyStatus::Message:
        finished_ = true;
        if constexpr (std::is_void_v<T>) {
          return std::expected<T, WorkerError>();
        } else {
          return std::expected<T, WorkerError>(std::move(*message));
        }
      case ReplyStatus::Closed:
        break;
    }
    finished_ = true;
    return std::expected<T, WorkerError>(std::unexpected(WorkerError{WorkerError::Kind::Internal, {}}));
  }

  bool finished() const { return finished_; }

 private:
  ReplyReceiver<detail::TaskMessage<T>> receiver_;
  bool finished_ = false;
};

class TaskPool {
 public:
  // max(count, 1) workers named "tarlumen-task-0", "tarlumen-task-1", …; a thread that cannot be
  // started is logged and skipped.
  static TaskPool start(std::size_t count, Repaint repaint, ThreadStarter start_thread = {});

  TaskPool(TaskPool&& other) noexcept
      : jobs_(std::move(other.jobs_)), threads_(std::exchange(other.threads_, {})) {}
  TaskPool& operator=(TaskPool&& other) noexcept {
    if (this != &other) {
      shutdown();
      jobs_ = std::move(other.jobs_);
      threads_ = std::exchange(other.threads_, {});
    }
    return *this;
  }
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;
  ~TaskPool() { shutdown(); }

  // Posts `work` (a one-shot function returning the handle's value) and returns its handle.
  template <typename F>
  TaskHandle<std::invoke_result_t<F&>> spawn(F work) {
    using T = std::invoke_result_t<F&>;
    auto [sender, receiver] = make_reply<detail::TaskMessage<T>>();
    TaskJob job = [work = std::move(work), sender = std::move(sender)]() mutable {
      if constexpr (std::is_void_v<T>) {
        work();
        sender.send(std::monostate{});
      } else {
        sender.send(work());
      }
    };
    post(std::move(job));
    return TaskHandle<T>(std::move(receiver));
  }

  std::size_t thread_count() const { return threads_.size(); }

  // Closes the queue and lets the workers go: they finish what is queued, then end on their own.
  void shutdown();

 private:
  TaskPool() = default;
  void post(TaskJob job);

  QueueSender<TaskJob> jobs_;
  std::vector<std::thread> threads_;
};

}  // namespace tarlumen::app::workers
