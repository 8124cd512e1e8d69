// When the frame loop draws, on a fake clock and event source: a delayed repaint draws once
// when it is due, repeated delayed requests draw at most once per period, wake-ups with
// nothing due keep the loop asleep, and input or an immediate request draws at once. With the
// pacer: continuous repaints keep the refresh period where vertical sync is missing, input still
// draws at once, and vertical sync is measured from the swaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <optional>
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
  // The shell's pacing, when the test gives one: a frame takes `draw` to its swap.
  std::optional<FramePacer> pacer;
  std::int64_t draw = 0;
  std::vector<PacingChoice> choices;

  std::vector<std::int64_t> run(std::int64_t end) {
    loop.script.emplace(end, [this] { loop.input_waiting = true; });
    std::vector<std::int64_t> frames;
    bool had_input = true;  // the first frame comes at once
    while (frames.empty() || frames.back() < end) {
      const std::int64_t not_before = pacer ? pacer->not_before() : std::numeric_limits<std::int64_t>::min();
      wait_for_frame(loop, *deadline, had_input, not_before);
      const std::int64_t start = loop.time;
      frames.push_back(start);
      deadline->serve(start);
      had_input = std::exchange(loop.input_waiting, false);
      each_frame();
      if (pacer) {
        loop.time += draw;
        if (const auto choice = pacer->swapped(loop.time)) choices.push_back(*choice);
        pacer->frame_ended(start, loop.time, *deadline);
      }
    }
    return frames;
  }
  void continuous() {
    if (pacer) pacer->ask_continuous();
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

constexpr std::int64_t k60Hz = 1'000'000'000 / 60;

std::vector<std::int64_t> gaps(const std::vector<std::int64_t>& frames) {
  std::vector<std::int64_t> out;
  for (std::size_t i = 1; i < frames.size(); ++i) out.push_back(frames[i] - frames[i - 1]);
  return out;
}

TEST(FramePacing, WithoutVsyncContinuousRepaintsKeepTheRefreshPeriod) {
  Rig rig;
  rig.pacer.emplace(false, 0);  // the swap interval could not be set; the refresh rate is unknown
  rig.draw = ms(3);
  rig.each_frame = [&] { rig.continuous(); };
  const auto frames = rig.run(60 * k60Hz);
  ASSERT_EQ(frames.size(), 61U);  // 0 ms, then 60 slots in the second
  for (std::int64_t gap : gaps(frames)) EXPECT_EQ(gap, k60Hz);
  ASSERT_TRUE(rig.pacer->settled_at_start());
  EXPECT_EQ(rig.pacer->settled_at_start()->refresh_hz, 60);
  EXPECT_TRUE(rig.choices.empty());  // settled at the start, not measured again
}

TEST(FramePacing, PacedFramesLetInputThroughAndTakeOtherRequestsIntoTheirSlot) {
  Rig rig;
  rig.pacer.emplace(false, 60);
  rig.draw = ms(2);
  rig.each_frame = [&] { rig.continuous(); };
  rig.at(ms(110), [&] { rig.loop.input_waiting = true; });  // a key press between two slots
  rig.at(ms(205), [&] { rig.repaint.now(); });              // the analysis thread posted a pitch
  const auto frames = rig.run(ms(290));
  // The key press draws at once, with its follow-up frame; the slots stay where they were.
  EXPECT_NE(std::find(frames.begin(), frames.end(), ms(110)), frames.end());
  EXPECT_NE(std::find(frames.begin(), frames.end(), ms(112)), frames.end());
  EXPECT_NE(std::find(frames.begin(), frames.end(), 7 * k60Hz), frames.end());
  // The pitch is drawn in the next slot, not in a frame of its own.
  EXPECT_EQ(std::find(frames.begin(), frames.end(), ms(205)), frames.end());
  EXPECT_NE(std::find(frames.begin(), frames.end(), 13 * k60Hz), frames.end());
  EXPECT_EQ(frames.size(), 21U);  // the start, 17 slots, 2 for the key, the end at 290 ms
}

TEST(FramePacing, WithoutContinuousRepaintsAnalysisRateRedrawsStay) {
  // The tuner asks for nothing itself: every pitch the analysis thread posts draws a frame.
  Rig rig;
  rig.pacer.emplace(false, 60);
  rig.draw = ms(1);
  for (std::int64_t t = ms(10); t < ms(200); t += ms(10)) rig.at(t, [&] { rig.repaint.now(); });
  const auto frames = rig.run(ms(200));
  EXPECT_EQ(frames.size(), 21U);
  for (std::int64_t gap : gaps(frames)) EXPECT_EQ(gap, ms(10));
}

TEST(FramePacing, AFrameSlowerThanTheRefreshIsFollowedAtOnce) {
  Rig rig;
  rig.pacer.emplace(false, 60);
  rig.draw = ms(40);
  rig.each_frame = [&] { rig.continuous(); };
  const auto frames = rig.run(ms(400));
  for (std::int64_t gap : gaps(frames)) EXPECT_EQ(gap, ms(40));
}

TEST(FramePacing, VsyncIsMeasuredFromBackToBackSwaps) {
  struct Case {
    const char* name;
    int refresh_hz;
    std::int64_t swap;  // how long a frame takes to its swap's return
    bool paced;
  };
  const Case cases[] = {
      {"swaps wait for a 60 Hz display", 60, k60Hz, false},
      {"swaps return at once", 60, ms(4), true},
      {"swaps wait for a 144 Hz display", 144, 1'000'000'000 / 144, false},
      {"a 144 Hz display, swaps at 400 per second", 144, ms(2) + ms(1) / 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.pacer.emplace(true, c.refresh_hz);
    EXPECT_FALSE(rig.pacer->settled_at_start());
    rig.draw = c.swap;
    rig.each_frame = [&] { rig.continuous(); };
    const auto frames = rig.run(ms(2000));
    ASSERT_EQ(rig.choices.size(), 1U);  // settled once, logged once
    EXPECT_EQ(rig.choices[0].paced, c.paced);
    EXPECT_EQ(rig.choices[0].refresh_hz, c.refresh_hz);
    EXPECT_EQ(rig.pacer->paced(), c.paced);
    // After the measurement the frames come once per refresh period either way.
    const auto g = gaps(frames);
    const std::int64_t period = 1'000'000'000 / c.refresh_hz;
    for (std::size_t i = FramePacer::kMeasuredSwaps + 2; i + 1 < g.size(); ++i) {
      EXPECT_EQ(g[i], c.paced ? period : c.swap) << "gap " << i;
    }
  }
}

}  // namespace
}  // namespace tarlumen::app::shell
