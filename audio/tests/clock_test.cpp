// Song clock interpolation and its caps, the clock-sync fit and slope limits, the transport
// timeline with its pruning, and the drift report.
#include "tarlumen/audio/clock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::audio {
namespace {

using namespace std::chrono_literals;
using K = TransportEventKind;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Drives one clock with chosen instants. The clock keeps state between calls (its largest step and
// its monotonic floor), so a test's calls form one sequence and their order matters.
struct ClockFixture {
  EngineShared shared;
  SongClock clock;
  SongClock::Instant t0 = SongClock::Instant{} + 1000s;

  // Stores the frame and the playing flag before it asks the clock, as now() reads both from the
  // shared state. The rate is fixed at 48 kHz, so 480 frames are 10 ms.
  double at(std::uint64_t frame, std::chrono::microseconds since_t0, bool playing = true) {
    shared.song_frame = frame;
    shared.playing = playing;
    return clock.now(shared, 48000, t0 + since_t0);
  }
};

TEST(SongClock, InterpolationIsCappedByTheLargestStep) {
  struct Case {
    std::chrono::microseconds after_change;
    bool playing;
    double extra_s;
    const char* why;
  };
  const double step = 512.0 / 48000.0;  // 10.67 ms
  const Case cases[] = {
      {5000us, true, 0.005, "5 ms after the last change: + 5 ms"},
      {30000us, true, step, "30 ms after: capped by the largest step"},
      {30000us, false, 0.0, "paused: no interpolation"},
  };
  for (const Case& k : cases) {
    // A fresh clock for each row, because a step learned in one row would raise the cap in the
    // next.
    SCOPED_TRACE(k.why);
    ClockFixture f;
    f.shared.output_latency_ns = 20'000'000;  // 20 ms
    std::chrono::microseconds t{0};
    // Eleven calls, frames 0 to 5120, teach the clock a largest step of 512 frames. 10667 us is
    // one block rounded up.
    for (std::uint64_t frame = 0; frame <= 512 * 10; frame += 512) {
      f.at(frame, t);
      t += 10667us;
    }
    // The loop advances t once more after its last call, so one block is taken off again: the last
    // change was at 106670 us.
    const std::chrono::microseconds last_change = t - 10667us;
    // The frame stays at 5120, so any gain comes from interpolation alone. The base is 0.106667 -
    // 0.020 = 0.086667 s; 5 ms later gives 0.091667 s, and 30 ms later stops at 0.097333 s.
    const double got = f.at(5120, last_change + k.after_change, k.playing);
    if (k.playing) {
      EXPECT_NEAR(got, 5120.0 / 48000.0 - 0.020 + k.extra_s, 1e-9);
    } else {
      // the monotonic floor keeps the clock where it was when it last moved
      EXPECT_GE(got, 5120.0 / 48000.0 - 0.020);
      EXPECT_LE(got, 5120.0 / 48000.0 - 0.020 + step);
    }
    // Asking again with an unchanged frame must not alter the learned step, whether playing or
    // paused.
    EXPECT_NEAR(f.clock.max_step, step, 1e-12);
  }
}

TEST(SongClock, PausedClockStaysAtTheFrameMinusLatency) {
  ClockFixture f;
  f.shared.output_latency_ns = 15'000'000;
  EXPECT_DOUBLE_EQ(f.at(48000, 0us, false), 1.0 - 0.015);
  EXPECT_DOUBLE_EQ(f.at(48000, 40000us, false), 1.0 - 0.015);
}

TEST(SongClock, LargeStepsAreCappedAt50ms) {
  ClockFixture f;
  f.at(0, 0us);
  // 48000 frames in one call would make a step of 1 s. The cap cuts it to 0.05 s, so 200 ms
  // without a new frame adds only 50 ms to the 1.0 s position.
  f.at(48000, 1s);  // a one-second jump
  EXPECT_EQ(f.clock.max_step, 0.05);
  EXPECT_NEAR(f.at(48000, 1s + 200ms), 1.05, 1e-12);
}

TEST(SongClock, DroppingSongFrameJumpsBackOnceThenStaysMonotonic) {
  ClockFixture f;
  f.at(0, 0us);
  f.at(4800, 100ms);
  const double high = f.at(4800, 105ms);
  EXPECT_NEAR(high, 0.105, 1e-9);  // 5 ms of interpolation (the cap is 50 ms: the step was 0.1 s)
  // Frame 480 is 0.01 s, far below the 0.105 s just reported. A falling frame counter is the one
  // case here that overrides the floor, and it also clears the learned step.
  const double back = f.at(480, 110ms);  // new source
  EXPECT_NEAR(back, 0.01, 1e-12);
  EXPECT_EQ(f.clock.max_step, 0.0);
  // Latency grows: the floor keeps the clock from running backwards.
  f.shared.output_latency_ns = 5'000'000;
  // Frame minus latency is now 0.01 - 0.005 = 0.005 s, so the floor holds 0.01 s. The elapsed 1 ms
  // adds nothing, since the largest step is still 0.
  EXPECT_NEAR(f.at(480, 111ms), 0.01, 1e-12);
  EXPECT_GE(f.at(960, 120ms), 0.01);
}

TEST(SongClock, ZeroRateCountsAsOne) {
  EngineShared shared;
  shared.song_frame = 3;
  SongClock clock;
  // With a rate of 1, three frames are three seconds; dividing by the given 0 would not give a
  // finite time.
  EXPECT_EQ(clock.now(shared, 0, SongClock::Instant{}), 3.0);
}

// ---- clock sync ----

ClockSync line(std::size_t pairs, double slope, double offset = 2.0) {
  // Builds pairs on an exact line, with capture times from 100 s. The first pair becomes the
  // anchor and the window stores differences from it, so the offset does not affect the slope.
  ClockSync sync;
  for (std::size_t i = 0; i < pairs; ++i) {
    const double x = 0.2 * static_cast<double>(i);  // 0.2 s apart: clear of the 0.1 s spacing rule
    EXPECT_TRUE(sync.admit(100.0 + x, offset + x * slope));
  }
  return sync;
}

TEST(ClockSync, SlopeNeedsFiftyPairsAndStaysWithin2000ppm) {
  struct Case {
    std::size_t pairs;
    double line_slope;
    double slope;
    const char* why;
  };
  // An implausible slope is replaced by 1, not clamped to the limit: 1.0021 is 2100 ppm and gives
  // 1.0, not 1.002.
  const Case cases[] = {
      {49, 1.0004, 1.0, "49 pairs: 1"},
      {50, 1.0004, 1.0004, "50 pairs on an exact line"},
      {200, 0.9995, 0.9995, "slower device clock"},
      {50, 1.003, 1.0, "3000 ppm is implausible"},
      {50, 1.0021, 1.0, "just beyond 2000 ppm"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const ClockSync sync = line(k.pairs, k.line_slope);
    EXPECT_NEAR(sync.slope(), k.slope, 1e-9);
  }
}

TEST(ClockSync, AdmissionRules) {
  ClockSync sync;
  EXPECT_FALSE(sync.admit(nan, 1.0));  // never the anchor
  EXPECT_FALSE(sync.admit(1.0, inf));
  EXPECT_FALSE(sync.anchor());
  EXPECT_TRUE(sync.admit(0.0, 7.0));
  EXPECT_FALSE(sync.admit(0.05, 7.05));  // under 0.1 s after the last accepted pair
  EXPECT_TRUE(sync.admit(0.1, 7.1));     // exactly 0.1 s later
  // The spacing is measured from the last accepted pair at 0.1 s, so this one is only 0.05 s
  // later.
  EXPECT_FALSE(sync.admit(0.15, 7.15));
  EXPECT_FALSE(sync.admit(nan, 9.0));
  // Fatal on a mismatch, because the lines below index both entries.
  ASSERT_EQ(sync.window().size(), 2u);
  EXPECT_EQ(sync.window()[0].x, 0.0);
  EXPECT_EQ(sync.window()[0].y, 0.0);
  EXPECT_NEAR(sync.window()[1].x, 0.1, 1e-12);
  // Window values are relative to the anchor: 7.1 - 7.0 = 0.1.
  EXPECT_NEAR(sync.window()[1].y, 0.1, 1e-12);
  EXPECT_EQ(sync.anchor()->device_s, 7.0);
}

TEST(ClockSync, WindowSlidesAndSumsMatchAFreshSum) {
  ClockSync sync;
  for (int i = 0; i < 700; ++i) {
    const double x = 0.1 * i + 0.013 * std::sin(i);  // not a line, so the sums are non-trivial
    // push_pair takes points without the spacing rule of admit. Some steps here are shorter than
    // 0.1 s, such as about 0.09 s from i = 2 to 3, yet all 700 points enter.
    sync.push_pair(x, 1.0003 * x + 0.001 * std::cos(i));
  }
  ASSERT_EQ(sync.window().size(), 600u);
  // The window holds 600 points, so 700 pushes drop points 0 to 99 and point 100 is now the
  // oldest.
  EXPECT_NEAR(sync.window().front().x, 0.1 * 100 + 0.013 * std::sin(100), 1e-12);
  // The running sums have had 100 points subtracted, which leaves rounding errors. They are
  // compared with a direct sum under a relative tolerance, as the four sums differ widely in size.
  ClockSync::Sums fresh;
  for (const FitPoint& p : sync.window()) {
    fresh.x += p.x;
    fresh.y += p.y;
    fresh.xx += p.x * p.x;
    fresh.xy += p.x * p.y;
  }
  EXPECT_NEAR(sync.sums().x, fresh.x, 1e-9 * std::abs(fresh.x));
  EXPECT_NEAR(sync.sums().y, fresh.y, 1e-9 * std::abs(fresh.y));
  EXPECT_NEAR(sync.sums().xx, fresh.xx, 1e-9 * std::abs(fresh.xx));
  EXPECT_NEAR(sync.sums().xy, fresh.xy, 1e-9 * std::abs(fresh.xy));
  EXPECT_EQ(sync.removals(), 100u);
  // The window is full, so these 500 pushes remove 500 more points and bring the count to 600.
  for (int i = 700; i < 1200; ++i) sync.push_pair(0.1 * i, 0.1 * i);
  EXPECT_EQ(sync.removals(), 0u);  // recomputed after 600 removals
}

// Turns seconds into whole frames. Rounding to nearest keeps a product just under a whole number,
// possible with i * 0.1, from losing a frame. Times must not be negative, as the frames are
// unsigned.
TransportEvent ev(K kind, double device_s, double song_s, double rate = 48000) {
  return {kind, static_cast<std::uint64_t>(std::llround(device_s * rate)),
          static_cast<std::uint64_t>(std::llround(song_s * rate))};
}

TEST(ClockSync, SongTimeThroughTheTimeline) {
  ClockSync sync(48000);
  ASSERT_TRUE(sync.admit(3.0, 3.0));  // capture and device clocks agree
  EXPECT_EQ(sync.song_time_at(15.0), std::nullopt);  // before the first start
  // Events go in by rising device time. They map device 10 to 20 s onto song 0 to 10 s, leave a
  // gap until 25 s, then continue from song 10 s with an open end.
  sync.timeline().apply(ev(K::Started, 10, 0));
  sync.timeline().apply(ev(K::Stopped, 20, 10));
  sync.timeline().apply(ev(K::Started, 25, 10));
  struct Case {
    double capture_s;
    std::optional<double> song_s;
  };
  // A segment includes its start but not its end: 10 gives 0.0 and 20 gives nothing. In the open
  // segment, 30 gives 10 + (30 - 25) = 15.
  for (const Case& k : {Case{15, 5.0}, Case{22, std::nullopt}, Case{30, 15.0}, Case{9.99, std::nullopt},
                        Case{20, std::nullopt}, Case{10, 0.0}}) {
    SCOPED_TRACE(k.capture_s);
    const auto got = sync.song_time_at(k.capture_s);
    ASSERT_EQ(got.has_value(), k.song_s.has_value());
    if (got) {
      EXPECT_NEAR(*got, *k.song_s, 1e-9);
    }
  }
  EXPECT_EQ(ClockSync().song_time_at(1.0), std::nullopt);  // no anchor
}

TEST(ClockSync, FitMapsThroughTheCentroidWithTheSlope) {
  // Device clock runs 400 ppm fast and 2 s ahead; the song plays from device 0 s.
  ClockSync sync = line(100, 1.0004);
  sync.timeline().apply(ev(K::Started, 0, 0));
  // x is 20 s after the anchor, so the device time is 2 + 20 * 1.0004 = 22.008 s. With a slope of
  // 1 from the centroid it would be about 4 ms less.
  const double capture = 100.0 + 20.0;
  const auto song = sync.song_time_at(capture);
  ASSERT_TRUE(song);
  EXPECT_NEAR(*song, 2.0 + 20.0 * 1.0004, 1e-9);
}

TEST(TransportTimeline, SegmentsAndPruning) {
  {
    TransportTimeline t(48000);
    t.apply(ev(K::Stopped, 5, 0));  // no segments: nothing changes
    EXPECT_TRUE(t.segments().empty());
  }
  {
    TransportTimeline t(48000);
    for (int i = 0; i < 65; ++i) t.apply(ev(K::Started, i * 0.1, i));
    ASSERT_EQ(t.segments().size(), 64u);  // the 65th drops the oldest
    EXPECT_NEAR(t.segments().front().start_device_s, 0.1, 1e-9);
    EXPECT_NEAR(*t.segments().front().end, 0.2, 1e-9);  // each start closes the one before
    EXPECT_FALSE(t.segments().back().end);
  }
  struct Case {
    double next_event_s;
    std::size_t kept;
    const char* why;
  };
  // The stall closes the first segment at 10 s and the resume opens another, hence kept + 1. An
  // event at 41 s is 31 s past that end, one at 39 s only 29 s.
  for (const Case& k : {Case{41, 0, "ended 31 s before: dropped"}, Case{39, 1, "ended 29 s before: kept"}}) {
    SCOPED_TRACE(k.why);
    TransportTimeline t(48000);
    t.apply(ev(K::Started, 0, 0));
    t.apply(ev(K::Stalled, 10, 10));
    t.apply(ev(K::Resumed, k.next_event_s, 10));
    EXPECT_EQ(t.segments().size(), k.kept + 1);
    EXPECT_NEAR(t.segments().back().start_song_s, 10.0, 1e-9);
  }
  {
    TransportTimeline t(0);  // rate 0 counts as 1
    t.apply(TransportEvent{K::Started, 10, 4});
    EXPECT_EQ(t.segments().front().start_device_s, 10.0);
    EXPECT_EQ(t.segments().front().start_song_s, 4.0);
  }
}

TEST(ClockSync, DriftReport) {
  struct Case {
    std::size_t pairs;
    double slope;
    const char* message;  // nullptr: nothing logged
    log::Level level;
    double ppm;
  };
  const Case cases[] = {
      {50, 1.0004, "clock drift", log::Level::Debug, 400},
      {50, 0.9994, "clock drift is large", log::Level::Warn, -600},
      {49, 1.0004, nullptr, log::Level::Debug, 0},
      {50, 1.003, "clock drift", log::Level::Debug, 0},  // beyond 2000 ppm counts as 1
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.slope);
    // The sync is built before the capture starts, so the capture sees only what report_drift
    // logs.
    const ClockSync sync = line(k.pairs, k.slope);
    tarlumen::testing::LogCapture capture;
    report_drift(sync);
    if (k.message == nullptr) {
      EXPECT_TRUE(capture.records().empty());
      continue;
    }
    const auto rec = capture.once(k.message);
    EXPECT_EQ(rec.level, k.level);
    EXPECT_EQ(rec.target, "tarlumen_app::audio::service");
    // The field is text holding (slope - 1) * 1e6, so 0.9994 gives -600. The sign is kept, while
    // the warning also covers a slow device clock.
    EXPECT_NEAR(std::stod(rec.field("ppm")), k.ppm, 1e-3);
  }
}

}  // namespace
}  // namespace tarlumen::audio
