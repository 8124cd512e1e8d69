// The database thread: the one thread that uses the Storage after start-up, running posted
// jobs one after another in posting order. The interface thread posts with `request` and polls
// the DbReply once per frame; task-pool threads may wait with `call`. Failures cross back as
// a WorkerError: a StorageError becomes its kind, a job that never answers Kind::Internal.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

#include "tarlumen/core/log.hpp"
#include "tarlumen/core/repaint.hpp"
#include "tarlumen/storage/storage.hpp"
#include "workers/channel.hpp"
#include "workers/error.hpp"
#include "workers/threads.hpp"

namespace tarlumen::app::workers {

using storage::Storage;
using storage::StorageError;

inline constexpr const char* kDbLogTarget = "tarlumen_app::workers::db";

// Diagnostic form: the kind's name, SchemaTooNew { found: 2, supported: 1 }, Invalid("label"),
// Db("message") with the text escaped; NotFound and DuplicateName bare.
std::string debug_text(const StorageError& error);

// What reaches the requester: the job's value or its error.
template <typename T>
using Reply = std::expected<T, WorkerError>;

// A job's body: one-shot work on the Storage that yields a value or a StorageError.
template <typename T>
using Body = std::move_only_function<std::expected<T, StorageError>(Storage&)>;

// Logs "db job failed" with the full display text and returns the reply's error.
WorkerError report_failure(const StorageError& error);

}  // namespace tarlumen::app::workers

namespace tarlumen::app::workers {

using storage::Storage;

// One-shot work for the database thread; the empty job asks the thread to stop.
using DbJob = std::move_only_function<void(Storage&)>;

// Monotonic time source of the loop (injected by tests).
using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

namespace detail {

// The job wrapper: run the body, turn an error into its kind, release the inputs, then send.
// An exception leaves at once without a reply; the loop reports it.
template <typename T, typename F>
DbJob wrap_job(F body, ReplySender<workers::Reply<T>> reply) {
  return [body = std::move(body), reply = std::move(reply)](Storage& storage) mutable {
    workers::Reply<T> result = [&]() -> workers::Reply<T> {
      F run = std::move(body);  // dies before the send, with everything it captured
      auto outcome = run(storage);
      if (!outcome) return std::unexpected(workers::report_failure(outcome.error()));
      if constexpr (std::is_void_v<T>) {
        return {};
      } else {
        return std::move(*outcome);
      }
    }();
    reply.send(std::move(result));  // a requester that went away simply drops it
  };
}

template <typename F>
using BodyValue = typename std::invoke_result_t<F&, Storage&>::value_type;

}  // namespace detail

// A pending reply. It hands out exactly one result over its life and never blocks.
template <typename T>
class DbReply {
 public:
  explicit DbReply(ReplyReceiver<workers::Reply<T>> receiver) : receiver_(std::move(receiver)) {}

  // No result while the job has not answered, and forever after the one result. A reply
  // channel that closed without a message yields Kind::Internal.
  std::optional<workers::Reply<T>> poll() {
    if (done_) return std::nullopt;
    std::optional<workers::Reply<T>> message;
    switch (receiver_.try_receive(message)) {
      case ReplyStatus::Empty:
        return std::nullopt;
      case ReplyStatus::Message:
        done_ = true;
        return message;
      case ReplyStatus::Closed:
        break;
    }
    done_ = true;
    return workers::Reply<T>(std::unexpected(WorkerError{WorkerError::Kind::Internal, {}}));
  }

  bool done() const { return done_; }

 private:
  ReplyReceiver<workers::Reply<T>> receiver_;
  bool done_ = false;
};

// A sending handle to the database thread. Copies may be given to worker threads so that a
// blocking call cannot outlive its DbWorker.
class DbClient {
 public:
  DbClient() = default;
  explicit DbClient(QueueSender<DbJob> jobs) : jobs_(std::move(jobs)) {}

  // Posts the body; never blocks, never fails. When the thread is not running the reply's
  // first poll yields Kind::Internal.
  template <typename F>
  DbReply<detail::BodyValue<F>> request(F body) {
    using T = detail::BodyValue<F>;
    auto [sender, receiver] = make_reply<workers::Reply<T>>();
    if (!jobs_.send(detail::wrap_job<T>(std::move(body), std::move(sender)))) {
      log::error(workers::kDbLogTarget, "the database thread is not running");
    }
    return DbReply<T>(std::move(receiver));
  }

  // Posts the body and waits for its reply. For worker threads only, never the interface thread.
  template <typename F>
  workers::Reply<detail::BodyValue<F>> call(F body) {
    using T = detail::BodyValue<F>;
    auto [sender, receiver] = make_reply<workers::Reply<T>>();
    if (!jobs_.send(detail::wrap_job<T>(std::move(body), std::move(sender)))) {
      log::debug(workers::kDbLogTarget, "the database thread is not running");
      return std::unexpected(WorkerError{WorkerError::Kind::Internal, {}});
    }
    if (auto message = receiver.receive()) return std::move(*message);
    return std::unexpected(WorkerError{WorkerError::Kind::Internal, {}});
  }

  // Sends the stop request; false when the thread is not running.
  bool send_stop() { return jobs_.send(DbJob()); }

 private:
  QueueSender<DbJob> jobs_;
};

struct DbWorkerOptions {
  MonotonicClock clock;        // default: std::chrono::steady_clock
  ThreadStarter start_thread;  // default: std::thread
};

// The application object's handle to the database thread "tarlumen-db".
class DbWorker {
 public:
  // Moves the Storage to a new thread. Never fails: without a thread every request fails soft.
  static DbWorker start(Storage storage, Repaint repaint, DbWorkerOptions options = {});

  DbWorker(DbWorker&& other) noexcept
      : client_(std::move(other.client_)), thread_(std::exchange(other.thread_, std::nullopt)),
        panicked_(std::move(other.panicked_)) {}
  DbWorker& operator=(DbWorker&& other) noexcept {
    if (this != &other) {
      shutdown();
      client_ = std::move(other.client_);
      thread_ = std::exchange(other.thread_, std::nullopt);
      panicked_ = std::move(other.panicked_);
    }
    return *this;
  }
  DbWorker(const DbWorker&) = delete;
  DbWorker& operator=(const DbWorker&) = delete;
  ~DbWorker() { shutdown(); }

  template <typename F>
  auto request(F body) {
    return client_.request(std::move(body));
  }
  template <typename F>
  auto call(F body) {
    return client_.call(std::move(body));
  }

  DbClient client() const { return client_; }
  bool running() const { return thread_.has_value(); }

  // The stop request, then the join. Jobs posted before it still run.
  void shutdown();

 private:
  DbWorker() = default;

  DbClient client_;
  std::optional<std::thread> thread_;
  std::shared_ptr<std::atomic<bool>> panicked_;
};

}  // namespace tarlumen::app::workers
