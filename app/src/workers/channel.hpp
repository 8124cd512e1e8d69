// The two channels between the interface and the worker threads: a first-in first-out job
// queue with many senders and one (possibly shared) receiving side, and a one-shot reply cell.
//
// Job queue invariants: items leave in the order they were sent. `receive` blocks until an item
// arrives or every sender is gone (queue empty). When the last receiver is gone the queue is
// closed for good: the items still queued are destroyed (outside the lock) and every later
// `send` fails, so nothing waits for a reply that can no longer come.
//
// Reply cell invariants: at most one message. The receiver tells "nothing yet" from "closed"
// (the sender was destroyed without sending), and a blocked `receive` wakes in both cases.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tarlumen::app::workers {

namespace detail {

template <typename T>
struct QueueState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> items;
  std::size_t senders = 0;
  std::size_t receivers = 0;
  bool receiver_gone = false;
};

}  // namespace detail

template <typename T>
class QueueReceiver;

template <typename T>
class QueueSender {
 public:
  QueueSender() = default;
  QueueSender(const QueueSender& other) : state_(other.state_) { attach(); }
  QueueSender(QueueSender&& other) noexcept : state_(std::move(other.state_)) {}
  QueueSender& operator=(QueueSender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~QueueSender() { reset(); }

  // Appends the item; false (the item is destroyed) when no receiver is left.
  bool send(T item) {
    if (!state_) return false;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->receiver_gone) return false;
      state_->items.push_back(std::move(item));
    }
    state_->ready.notify_one();
    return true;
  }

  // Drops this sender; the receivers see the end once every sender is gone.
  void reset() {
    if (!state_) return;
    bool last = false;
    {
      std::lock_guard lock(state_->mutex);
      last = --state_->senders == 0;
    }
    if (last) state_->ready.notify_all();
    state_.reset();
  }

  explicit operator bool() const { return state_ != nullptr; }

 private:
  template <typename U>
  friend std::pair<QueueSender<U>, QueueReceiver<U>> make_queue();

  explicit QueueSender(std::shared_ptr<detail::QueueState<T>> state) : state_(std::move(state)) { attach(); }
  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }

  std::shared_ptr<detail::QueueState<T>> state_;
};

// The receiving side. Copies share the queue (several workers may wait on it at once); the
// queue closes when the last copy is gone.
template <typename T>
class QueueReceiver {
 public:
  QueueReceiver() = default;
  QueueReceiver(const QueueReceiver& other) : state_(other.state_) { attach(); }
  QueueReceiver(QueueReceiver&& other) noexcept : state_(std::move(other.state_)) {}
  QueueReceiver& operator=(QueueReceiver other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~QueueReceiver() { reset(); }

  // The next item, waiting without a time limit; none when every sender is gone and the
  // queue is empty.
  std::optional<T> receive() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [&] { return !state_->items.empty() || state_->senders == 0; });
    if (state_->items.empty()) return std::nullopt;
    T item = std::move(state_->items.front());
    state_->items.pop_front();
    return item;
  }

  void reset() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      if (--state_->receivers == 0) {
        state_->receiver_gone = true;
        dropped.swap(state_->items);
      }
    }
    state_.reset();
    // `dropped` dies here, outside the lock: its items may close reply cells.
  }

 private:
  template <typename U>
  friend std::pair<QueueSender<U>, QueueReceiver<U>> make_queue();

  explicit QueueReceiver(std::shared_ptr<detail::QueueState<T>> state) : state_(std::move(state)) { attach(); }
  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->receivers;
  }

  std::shared_ptr<detail::QueueState<T>> state_;
};

template <typename T>
std::pair<QueueSender<T>, QueueReceiver<T>> make_queue() {
  auto state = std::make_shared<detail::QueueState<T>>();
  return {QueueSender<T>(state), QueueReceiver<T>(state)};
}

namespace detail {

template <typename T>
struct CellState {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<T> message;
  bool sender_gone = false;
  bool receiver_gone = false;
};

}  // namespace detail

template <typename T>
class ReplyReceiver;

// Sending side of a reply cell: move-only, sends at most once; destroying it unsent closes the cell.
template <typename T>
class ReplySender {
 public:
  ReplySender(ReplySender&& other) noexcept : state_(std::move(other.state_)) {}
  ReplySender& operator=(ReplySender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ReplySender(const ReplySender&) = delete;
  ReplySender& operator=(const ReplySender&) = delete;
  ~ReplySender() { close(); }

  // False (the message is dropped) when the receiver is gone or this sender was used.
  bool send(T message) {
    if (!state_) return false;
    bool delivered = false;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->receiver_gone) {
        state_->message.emplace(std::move(message));
        delivered = true;
      }
      state_->sender_gone = true;
    }
    state_->ready.notify_all();
    state_.reset();
    return delivered;
  }

 private:
  template <typename U>
  friend std::pair<ReplySender<U>, ReplyReceiver<U>> make_reply();

  explicit ReplySender(std::shared_ptr<detail::CellState<T>> state) : state_(std::move(state)) {}
  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->sender_gone = true;
    }
    state_->ready.notify_all();
    state_.reset();
  }

  std::shared_ptr<detail::CellState<T>> state_;
};

enum class ReplyStatus { Empty, Message, Closed };

template <typename T>
class ReplyReceiver {
 public:
  ReplyReceiver(ReplyReceiver&& other) noexcept : state_(std::move(other.state_)) {}
  ReplyReceiver& operator=(ReplyReceiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ReplyReceiver(const ReplyReceiver&) = delete;
  ReplyReceiver& operator=(const ReplyReceiver&) = delete;
  ~ReplyReceiver() { close(); }

  // Does not block. Message: `out` holds it and the cell is spent (later calls say Closed).
  ReplyStatus try_receive(std::optional<T>& out) {
    if (!state_) return ReplyStatus::Closed;
    std::lock_guard lock(state_->mutex);
    if (state_->message) {
      out.emplace(std::move(*state_->message));
      state_->message.reset();
      return ReplyStatus::Message;
    }
    return state_->sender_gone ? ReplyStatus::Closed : ReplyStatus::Empty;
  }

  // Waits without a time limit; none when the cell closed without a message.
  std::optional<T> receive() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [&] { return state_->message.has_value() || state_->sender_gone; });
    std::optional<T> out = std::move(state_->message);
    state_->message.reset();
    return out;
  }

 private:
  template <typename U>
  friend std::pair<ReplySender<U>, ReplyReceiver<U>> make_reply();

  explicit ReplyReceiver(std::shared_ptr<detail::CellState<T>> state) : state_(std::move(state)) {}
  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_gone = true;
      state_->message.reset();
    }
    state_.reset();
  }

  std::shared_ptr<detail::CellState<T>> state_;
};

template <typename T>
std::pair<ReplySender<T>, ReplyReceiver<T>> make_reply() {
  auto state = std::make_shared<detail::CellState<T>>();
  return {ReplySender<T>(state), ReplyReceiver<T>(state)};
}

}  // namespace tarlumen::app::workers
