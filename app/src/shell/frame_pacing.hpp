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
#include <optional>
#include <string_view>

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
// deadline has come, but not before `not_before` unless an event is waiting. Wake-ups that
// find nothing due keep waiting.
void wait_for_frame(LoopEvents& events, const RepaintDeadline& deadline, bool immediate,
                    std::int64_t not_before = std::numeric_limits<std::int64_t>::min());

// How the loop paces a screen that repaints continuously, settled once.
struct PacingChoice {
  bool paced = false;  // by a deadline from the refresh rate; else by the swap's vertical sync
  int refresh_hz = 60;
  std::string_view reason;
};

// Continuous repaints at the display's rate. With vertical sync the swap waits for the display,
// so a frame may follow the last one at once. Without it (the swap interval could not be set, or
// the swaps come back faster than the display refreshes) a continuous frame waits for the next
// slot on a grid of refresh periods, and other repaint requests made meanwhile are drawn in that
// slot too; only input draws before it. Times are on the loop's clock (nanoseconds).
class FramePacer {
 public:
  // Back-to-back swaps measured before vertical sync counts as honoured or not.
  static constexpr int kMeasuredSwaps = 60;

  // `refresh_hz` of 0 or less is unknown: 60 is used.
  FramePacer(bool swap_interval_set, int refresh_hz);

  bool paced() const { return paced_; }
  std::int64_t period_ns() const { return period_; }
  // The choice when it is already settled (the swap interval could not be set).
  std::optional<PacingChoice> settled_at_start() const;

  // The frame drawing now asks for the next one as soon as the display can show it.
  void ask_continuous() { asked_ = true; }
  // The frame that started at `frame_start` has ended: moves `deadline` for its continuous ask.
  void frame_ended(std::int64_t frame_start, std::int64_t now, RepaintDeadline& deadline);
  // The drawn frame's swap returned at `now`. The choice when this swap settled it.
  std::optional<PacingChoice> swapped(std::int64_t now);
  // The loop draws nothing before this but input.
  std::int64_t not_before() const { return not_before_; }

 private:
  PacingChoice choice(bool paced, std::string_view reason) const;

  int refresh_hz_;
  std::int64_t period_;
  bool paced_;
  bool settled_;
  bool asked_ = false;
  bool follows_at_once_ = false;  // the last frame asked to be followed without a wait
  std::int64_t next_slot_ = 0;
  bool grid_started_ = false;
  std::int64_t not_before_ = std::numeric_limits<std::int64_t>::min();
  std::optional<std::int64_t> last_swap_;
  int measured_ = 0;
  std::int64_t measured_ns_ = 0;
};

// A repaint handle over `deadline`: a request for now + delay moves the deadline, and `wake`
// runs only when it moved earlier. `now` and `wake` must be safe from any thread.
Repaint repaint_handle(std::shared_ptr<RepaintDeadline> deadline, std::function<std::int64_t()> now,
                       std::function<void()> wake);

}  // namespace tarlumen::app::shell
