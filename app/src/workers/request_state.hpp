// The slot in which a screen keeps one background request it shows as loading: idle, waiting
// (on a database reply or on a task-pool handle), loaded (the value) or failed (its error).
// A reply channel that closed without an answer arrives as Kind::Internal. A task-pool job
// with errors of its own names their type as E, which then needs an Internal kind for that case.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "workers/db.hpp"
#include "workers/pool.hpp"

namespace tarlumen::app::workers {

template <typename T, typename E = WorkerError>
class RequestState {
 public:
  enum class Kind : std::uint8_t { Idle = 0, Waiting = 1, Loaded = 2, Failed = 3 };
  // A task-pool job that answers with a value or an error.
  using Task = TaskHandle<std::expected<T, E>>;

  Kind kind() const {
    switch (slot_.index()) {
      case 0:
        return Kind::Idle;
      case 1:
      case 2:
        return Kind::Waiting;
      case 3:
        return Kind::Loaded;
      default:
        return Kind::Failed;
    }
  }
  bool is_idle() const { return kind() == Kind::Idle; }
  bool is_waiting() const { return kind() == Kind::Waiting; }
  bool is_loaded() const { return kind() == Kind::Loaded; }
  bool is_failed() const { return kind() == Kind::Failed; }

  // Each replaces whatever the slot held.
  void start(DbReply<T> reply) { slot_.template emplace<1>(std::move(reply)); }
  void start(Task task) { slot_.template emplace<2>(std::move(task)); }
  void reset() { slot_.template emplace<0>(); }
  // Holds `value` as loaded, whatever the slot held (a value that came by another way).
  void set_loaded(T value) { slot_.template emplace<3>(Loaded{std::move(value)}); }

  // A waiting slot takes its reply when it has come; otherwise nothing changes.
  void poll() {
    // Only a slot of the workers' own error type is started with a database reply.
    if constexpr (std::is_same_v<E, WorkerError>) {
      if (auto* reply = std::get_if<1>(&slot_)) {
        if (auto result = reply->poll()) settle(*result);
        return;
      }
    }
    if (auto* task = std::get_if<2>(&slot_)) {
      // The outer level is the pool's (a job that never answered), the inner one the job's.
      if (auto result = task->poll()) {
        if (*result) {
          settle(**result);
        } else {
          slot_.template emplace<4>(Failed{unanswered(std::move(result->error()))});
        }
      }
    }
  }

  const T* value() const {
    const auto* loaded = std::get_if<3>(&slot_);
    return loaded ? &loaded->value : nullptr;
  }
  T* value() {
    auto* loaded = std::get_if<3>(&slot_);
    return loaded ? &loaded->value : nullptr;
  }
  const E* error() const {
    const auto* failed = std::get_if<4>(&slot_);
    return failed ? &failed->error : nullptr;
  }

 private:
  struct Loaded {
    T value;
  };
  struct Failed {
    E error;
  };

  static E unanswered(WorkerError error) {
    if constexpr (std::is_same_v<E, WorkerError>) {
      return error;
    } else {
      return E::Internal;
    }
  }

  void settle(std::expected<T, E>& result) {
    if (result) {
      slot_.template emplace<3>(Loaded{std::move(*result)});
    } else {
      slot_.template emplace<4>(Failed{std::move(result.error())});
    }
  }

  std::variant<std::monostate, DbReply<T>, Task, Loaded, Failed> slot_;
};

}  // namespace tarlumen::app::workers
