// When the frame loop draws. Repaint requests only move one shared deadline earlier; the loop
// sleeps towards that deadline and draws when it has come, when an event is waiting or when
// the last frame asked to be followed at once. Kept apart from SDL so that a fake clock and
// event source can drive it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

#include "tarlumen/core/repaint.hpp"

namespace tarlumen::app::shell {

// The next repaint's time on the loop's clock (nanoseconds), shared by the loop and every
// repaint handle; safe from any thread.
class RepaintDeadline {
 public:
  static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();

  // Moves the deadline to `at` when that is earlier. True when it moved: only then may the
  // loop be sleeping towards a later time, so only then does it need waking.
  bool request(std::int64_t at);
  // A frame starting at `now` serves every request due by then; later ones stay.
  void serve(std::int64_t now);
  std::int64_t at() const { return at_.load(); }

 private:
  std::atomic<std::int64_t> at_{kNone};
};

// What the loop sleeps on: a clock and the window system's event queue.
class LoopEvents {
 public:
  virtual ~LoopEvents() = default;
  virtual std::int64_t now() = 0;
  // Sleeps up to `timeout_ns`, less when an event arrives. Bare wake-ups are consumed; true
  // when any other event is waiting (it stays queued for the frame).
  virtual bool wait(std::int64_t timeout_ns) = 0;
};

// The longest single sleep; a wake-up with nothing due simply sleeps again.
inline constexpr std::chrono::seconds kLongestSleep{1};

// Returns when a frame is due: at once when `immediate`, else when an event is waiting or the
// deadline has come. Wake-ups that find nothing due keep waiting.
void wait_for_frame(LoopEvents& events, const RepaintDeadline& deadline, bool immediate);

// A repaint handle over `deadline`: a request for now + delay moves the deadline, and `wake`
// runs only when it moved earlier. `now` and `wake` must be safe from any thread.
Repaint repaint_handle(std::shared_ptr<RepaintDeadline> deadline, std::function<std::int64_t()> now,
                       std::function<void()> wake);

}  // namespace tarlumen::app::shell
