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

void wait_for_frame(LoopEvents& events, const RepaintDeadline& deadline, bool immediate) {
  if (immediate) return;
  constexpr std::int64_t longest = std::chrono::nanoseconds(kLongestSleep).count();
  for (;;) {
    const std::int64_t now = events.now();
    const std::int64_t at = deadline.at();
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
