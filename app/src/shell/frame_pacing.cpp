// The frame loop's deadline and its wait.
#include "shell/frame_pacing.hpp"

#include <algorithm>
#include <utility>

namespace tarlumen::app::shell {

bool RepaintDeadline::request(std::int64_t at) {
  std::int64_t current = at_.load();
  while (at < current) {
    if (at_.compare_exchange_weak(current, at)) return true;
  }
  return false;
}

void RepaintDeadline::serve(std::int64_t now) {
  std::int64_t current = at_.load();
  // A request made meanwhile for a later time must survive; only a due one is cleared.
  while (current <= now && !at_.compare_exchange_weak(current, kNone)) {
  }
}

void wait_for_frame(LoopEvents& events, const RepaintDeadline& deadline, bool immediate, std::int64_t not_before) {
  if (immediate) return;
  constexpr std::int64_t longest = std::chrono::nanoseconds(kLongestSleep).count();
  for (;;) {
    const std::int64_t now = events.now();
    const std::int64_t requested = deadline.at();
    const std::int64_t at = requested == RepaintDeadline::kNone ? requested : std::max(requested, not_before);
    if (at <= now) return;
    const std::int64_t left = at == RepaintDeadline::kNone ? longest : std::min(at - now, longest);
    if (events.wait(left)) return;
  }
}

Repaint repaint_handle(std::shared_ptr<RepaintDeadline> deadline, std::function<std::int64_t()> now,
                       std::function<void()> wake) {
  return Repaint([deadline = std::move(deadline), now = std::move(now),
                  wake = std::move(wake)](std::chrono::milliseconds delay) {
    // Bounded, so the sum cannot overflow; a day away is as good as never.
    const auto bounded = std::clamp<std::chrono::milliseconds>(delay, std::chrono::milliseconds(0), std::chrono::hours(24));
    const std::int64_t wait_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(bounded).count();
    if (deadline->request(now() + wait_ns)) wake();
  });
}

}  // namespace tarlumen::app::shell

namespace tarlumen::app::shell {

namespace {

// Swaps that come back faster than this share of the refresh period are not waiting for it.
constexpr double kHonouredShare = 0.8;


}  // namespace

FramePacer::FramePacer(bool swap_interval_set, int refresh_hz)
    : refresh_hz_(refresh_hz > 0 ? refresh_hz : 60), period_(1'000'000'000LL / refresh_hz_), paced_(!swap_interval_set), settled_(!swap_interval_set) {}

PacingChoice FramePacer::choice(bool paced, std::string_view reason) const {
  return {paced, refresh_hz_, reason};
}

std::optional<PacingChoice> FramePacer::settled_at_start() const {
  if (!paced_) return std::nullopt;
  return choice(true, "the swap interval cannot be set");
}

void FramePacer::frame_ended(std::int64_t frame_start, std::int64_t now, RepaintDeadline& deadline) {
  const bool asked = std::exchange(asked_, false);
  follows_at_once_ = asked && !paced_;
  if (!asked) {
    not_before_ = std::numeric_limits<std::int64_t>::min();
    return;
  }
  if (!paced_) {
    deadline.request(now);
    return;
  }
  // A frame drawn before its slot (input, a worker) leaves the slot as it was; one woken at its
  // slot, or up to a period after it, takes the next slot on the grid; one that fell further
  // behind, or follows an idle time, starts a new grid from its own start.
  if (!grid_started_ || frame_start >= next_slot_ + period_) {
    next_slot_ = frame_start + period_;
    grid_started_ = true;
  } else if (frame_start >= next_slot_) {
    next_slot_ += period_;
  }
  not_before_ = next_slot_;
  deadline.request(next_slot_);
}

std::optional<PacingChoice> FramePacer::swapped(std::int64_t now) {
  const std::optional<std::int64_t> previous = std::exchange(last_swap_, now);
  // Only a frame that followed the last one at once shows how long the swap waits.
  if (settled_ || !previous || !follows_at_once_) return std::nullopt;
  measured_ns_ += now - *previous;
  if (++measured_ < kMeasuredSwaps) return std::nullopt;
  settled_ = true;
  const double mean = static_cast<double>(measured_ns_) / measured_;
  if (mean < kHonouredShare * static_cast<double>(period_)) {
    paced_ = true;
    return choice(true, "vertical sync is not honoured");
  }
  return choice(false, "vertical sync");
}

}  // namespace tarlumen::app::shell
