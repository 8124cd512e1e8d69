// The performance overlay's figures: the nearest-rank frame-time percentile, the frame rate
// from the running sum, and the eight 20-character lines in their first and live states.
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "perf/perf_overlay.hpp"

namespace tarlumen::app {
namespace {

FrameRing ring_of(std::size_t first, std::size_t last) {
  FrameRing ring;
  for (std::size_t v = first; v <= last; ++v) ring.push(static_cast<float>(v));
  return ring;
}

TEST(FrameP99, NearestRankOfTheWindow) {
  EXPECT_EQ(frame_p99_ms(FrameRing{}), 0.0F);
  FrameRing one;
  one.push(12.5F);
  EXPECT_EQ(frame_p99_ms(one), 12.5F);
  EXPECT_EQ(frame_p99_ms(ring_of(1, 100)), 99.0F);   // the second largest
  EXPECT_EQ(frame_p99_ms(ring_of(1, 600)), 594.0F);  // the seventh largest
  // Order does not matter, ties count once each.
  FrameRing shuffled;
  for (const float v : {5.0F, 90.0F, 1.0F, 100.0F, 3.0F}) shuffled.push(v);
  for (int i = 0; i < 95; ++i) shuffled.push(2.0F);
  EXPECT_EQ(frame_p99_ms(shuffled), 90.0F);
  FrameRing ties;
  for (int i = 0; i < 100; ++i) ties.push(i < 2 ? 40.0F : 10.0F);
  EXPECT_EQ(frame_p99_ms(ties), 40.0F);
  // Past 600 the oldest leave the window.
  FrameRing moved = ring_of(1, 1200);
  EXPECT_EQ(frame_p99_ms(moved), 1194.0F);
}

TEST(PerfLines, FirstStateWithoutFramesOrAudio) {
  const perf::PerfLines lines = perf::perf_lines(FrameStats{});
  const perf::PerfLines expected = {"FPS              0.0", "frame p99 ms     0.0", "mic>screen ms      -",
                              "underruns          0", "device xruns       0", "input drop         0",
                              "analysis drop      0", "drift ppm          -"};
  EXPECT_EQ(lines, expected);
  for (const std::string& line : lines) EXPECT_EQ(line.size(), 20U) << line;
}

TEST(PerfLines, LiveFigures) {
  FrameStats stats;
  for (int i = 0; i < 600; ++i) stats.frame_ms.push(16.6667F);
  stats.mic_to_screen_ms = 42.3F;
  stats.drift_ppm = -12.5;
  stats.underruns = 3;
  stats.device_xruns = 12;
  stats.input_dropped = 1234567;
  stats.analysis_dropped = 99;
  const perf::PerfLines lines = perf::perf_lines(stats);
  EXPECT_EQ(lines[0], "FPS             60.0");
  EXPECT_EQ(lines[1], "frame p99 ms    16.7");
  EXPECT_EQ(lines[2], "mic>screen ms   42.3");
  EXPECT_EQ(lines[3], "underruns          3");
  EXPECT_EQ(lines[4], "device xruns      12");
  EXPECT_EQ(lines[5], "input drop   1234567");
  EXPECT_EQ(lines[6], "analysis drop     99");
  EXPECT_EQ(lines[7], "drift ppm      -12.5");
}

// Clock pairs y = slope · x: the drift in ppm, or the dash before 50 pairs.
ClockFitSums fit_of(double slope, int pairs) {
  ClockFitSums fit;
  for (int i = 0; i < pairs; ++i) {
    const double x = 0.5 * i;
    const double y = slope * x;
    ++fit.n;
    fit.sx += x;
    fit.sy += y;
    fit.sxx += x * x;
    fit.sxy += x * y;
  }
  return fit;
}

TEST(PerfLines, DriftAndMicrophoneFromTheirSources) {
  struct Case {
    double slope;
    int pairs;
    const char* line;
  };
  for (const Case c : {Case{1.0001, 200, "drift ppm      100.0"}, Case{1.003, 200, "drift ppm        0.0"},
                       Case{1.0001, 49, "drift ppm          -"}}) {
    FrameStats stats;
    stats.drift_ppm = drift_ppm_from(fit_of(c.slope, c.pairs));
    EXPECT_EQ(perf::perf_lines(stats)[7], c.line) << c.slope << " " << c.pairs;
  }

  // 480000 frames at 48 kHz, newest pitch frame at 9.95 s, 16-ms frames: 66.0, then 76 moves it to 67.0.
  FrameStats stats;
  for (int i = 0; i < 10; ++i) stats.frame_ms.push(16.0F);
  stats.mic_to_screen_ms = smooth_mic_to_screen(std::nullopt, CaptureTiming{480000, 48000, 9.95}, stats.frame_ms);
  EXPECT_EQ(perf::perf_lines(stats)[2], "mic>screen ms   66.0");
  stats.mic_to_screen_ms = smooth_mic_to_screen(stats.mic_to_screen_ms, CaptureTiming{480000, 48000, 9.94}, stats.frame_ms);
  EXPECT_EQ(perf::perf_lines(stats)[2], "mic>screen ms   67.0");
}

}  // namespace
}  // namespace tarlumen::app
