// When the frame loop draws, on a fake clock and event source: a delayed repaint draws once
// when it is due, repeated delayed requests draw at most once per period, wake-ups with
// nothing due keep the loop asleep, and input or an immediate request draws at once.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "shell/frame_pacing.hpp"

namespace tarlumen::app::shell {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t ms(std::int64_t n) { return n * 1'000'000; }

// Time moves only while the loop sleeps; what other threads and the window system do is a
// script of actions at given times.
class FakeLoop final : public LoopEvents {
 public:
  std::int64_t time = 0;
  std::multimap<std::int64_t, std::function<void()>> script;
  int wakes_pushed = 0;
  int wakes_pending = 0;
  bool input_waiting = false;

  std::int64_t now() override { return time; }
  bool wait(std::int64_t timeout_ns) override {
    if (wakes_pending == 0 && !input_waiting) {
      const std::int64_t until = time + timeout_ns;
      if (!script.empty() && script.begin()->first <= until) {
        time = std::max(time, script.begin()->first);
        auto action = std::move(script.begin()->second);
        script.erase(script.begin());
        action();
      } else {
        time = until;
      }
    }
    wakes_pending = 0;
    return input_waiting;
  }
};

// The shell's loop around wait_for_frame: a frame serves the due deadline and takes the input,
// and input is followed by one more frame at once. Ends with the first frame at or after `end`.
struct Rig {
  FakeLoop loop;
  std::shared_ptr<RepaintDeadline> deadline = std::make_shared<RepaintDeadline>();
  Repaint repaint = repaint_handle(
      deadline, [this] { return loop.time; },
      [this] {
        ++loop.wakes_pushed;
        ++loop.wakes_pending;
      });
  std::function<void()> each_frame = [] {};

  std::vector<std::int64_t> run(std::int64_t end) {
    loop.script.emplace(end, [this] { loop.input_waiting = true; });
    std::vector<std::int64_t> frames;
    bool had_input = true;  // the first frame comes at once
    while (frames.empty() || frames.back() < end) {
      wait_for_frame(loop, *deadline, had_input);
      frames.push_back(loop.time);
      deadline->serve(loop.time);
      had_input = std::exchange(loop.input_waiting, false);
      each_frame();
    }
    return frames;
  }
  void at(std::int64_t t, std::function<void()> action) { loop.script.emplace(t, std::move(action)); }
};

TEST(FramePacing, ADelayedRepaintDrawsOnceWhenItIsDue) {
  Rig rig;
  int asked = 0;
  rig.each_frame = [&] {
    if (asked++ == 0) rig.repaint.after(50ms);
  };
  EXPECT_EQ(rig.run(ms(1000)), (std::vector<std::int64_t>{0, ms(50), ms(1000)}));
  // The request woke the loop once; that wake-up found nothing due and the loop slept on.
  EXPECT_EQ(rig.loop.wakes_pushed, 1);
}

TEST(FramePacing, RepeatedDelayedRequestsDrawAtMostOncePerPeriod) {
  Rig rig;
  // The audio service's 50 ms request on every frame, and another thread asking for the same
  // delay every 10 ms.
  rig.each_frame = [&] { rig.repaint.after(50ms); };
  for (std::int64_t t = ms(5); t < ms(1000); t += ms(10)) rig.at(t, [&] { rig.repaint.after(50ms); });
  const auto frames = rig.run(ms(1000));
  EXPECT_EQ(frames.size(), 21U);  // 0, 50, ..., 1000 ms
  for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i] - frames[i - 1], ms(50)) << "frame " << i;
  // Only requests that moved the deadline earlier woke the loop: one per frame.
  EXPECT_LE(rig.loop.wakes_pushed, 21);
}

TEST(FramePacing, InputAndImmediateRequestsDrawAtOnce) {
  Rig rig;
  // A toast that runs out at 300 ms asks, on every frame, for a repaint when it does.
  rig.each_frame = [&] {
    const std::int64_t left = ms(300) - rig.loop.time;
    if (left > 0) rig.repaint.after(std::chrono::milliseconds(left / ms(1)));
  };
  rig.at(ms(100), [&] { rig.loop.input_waiting = true; });  // a key press
  rig.at(ms(200), [&] { rig.repaint.now(); });              // a worker finished a job
  const auto frames = rig.run(ms(1000));
  // The key press draws at once and once more after it (hover settles a frame later).
  EXPECT_EQ(frames, (std::vector<std::int64_t>{0, ms(100), ms(100), ms(200), ms(300), ms(1000)}));
}

TEST(FramePacing, DeadlineMovesOnlyEarlierAndAFrameServesOnlyWhatIsDue) {
  RepaintDeadline d;
  EXPECT_EQ(d.at(), RepaintDeadline::kNone);
  EXPECT_TRUE(d.request(ms(50)));
  EXPECT_FALSE(d.request(ms(80)));  // later: the loop already wakes sooner
  EXPECT_FALSE(d.request(ms(50)));
  EXPECT_TRUE(d.request(ms(20)));
  d.serve(ms(10));  // not due yet: kept
  EXPECT_EQ(d.at(), ms(20));
  d.serve(ms(20));
  EXPECT_EQ(d.at(), RepaintDeadline::kNone);
}

TEST(FramePacing, WithNothingToDoTheLoopSleepsInLongStepsAndDrawsNothing) {
  Rig rig;
  const auto frames = rig.run(ms(10'000));
  EXPECT_EQ(frames, (std::vector<std::int64_t>{0, ms(10'000)}));
  EXPECT_EQ(rig.loop.wakes_pushed, 0);
}

}  // namespace
}  // namespace tarlumen::app::shell
