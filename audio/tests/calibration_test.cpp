// Latency analysis of clap-test taps and the noise-gate threshold.
#include "tarlumen/audio/calibration.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tarlumen::audio {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::vector<double> clicks(std::size_t n, double start = 1.0, double step = 1.0) {
  std::vector<double> v;
  for (std::size_t i = 0; i < n; ++i) v.push_back(start + step * static_cast<double>(i));
  return v;
}

// Onsets at click + offsets[i] (offsets cycled over the clicks).
std::vector<double> answered(const std::vector<double>& c, std::vector<double> offsets) {
  std::vector<double> v;
  for (std::size_t i = 0; i < c.size(); ++i) v.push_back(c[i] + offsets[i % offsets.size()]);
  return v;
}

TEST(AnalyzeLatency, Estimates) {
  struct Case {
    std::vector<double> offsets;  // per click, cycled
    double offset_ms;
    const char* why;
  };
  const Case cases[] = {
      {{0.1}, 100, "12 clicks each answered 0.1 s late"},
      {{0.0125}, 15, "2.5 steps round away from zero"},
      {{-0.0125}, -15, "and below zero"},
      {{0.0124}, 10, "just under half a step"},
      {{0.35}, 300, "limited to +300 ms"},
      {{0.001}, 0, "rounds to 0, never -0"},
      {{-0.001}, 0, "rounds to -0, stored as 0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    // The first case on clicks one second apart (offsets carry subtraction noise); the rounding
    // cases on clicks at 0 s, where onset - click is the offset exactly.
    const auto c = &k == &cases[0] ? clicks(12) : std::vector<double>(12, 0.0);
    const auto r = analyze_latency(c, answered(c, k.offsets));
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->offset_ms, k.offset_ms);
    EXPECT_EQ(std::signbit(r->offset_ms), k.offset_ms < 0);  // never -0
    EXPECT_NEAR(r->spread_ms, 0.0, 1e-9);  // close to 0: only rounding noise
    EXPECT_EQ(r->matched, 12u);
  }
}

TEST(AnalyzeLatency, PairingWindowEndsAreIncluded) {
  struct Case {
    double offset;
    std::uint64_t matched;
  };
  // Ten clicks at 0 s and ten onsets at the offset: onset - click is the offset exactly.
  for (const Case& k : {Case{0.4, 10}, Case{0.4001, 0}, Case{-0.1, 10}, Case{-0.1001, 0}}) {
    SCOPED_TRACE(k.offset);
    const std::vector<double> c(10, 0.0);
    const std::vector<double> o(10, k.offset);
    const auto r = analyze_latency(c, o);
    if (k.matched == 0) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().found, 0u);
    } else {
      ASSERT_TRUE(r);
      EXPECT_EQ(r->matched, k.matched);
    }
  }
}

TEST(AnalyzeLatency, NearestFreeOnsetEarlierInListWinsTies) {
  // Click 0 sees two onsets at |d| = 0.05: the one listed first (+0.05) is taken, and the other
  // (-0.05) stays free for click 1 at -0.4 s, which only it can reach (d = 0.35).
  std::vector<double> c = {0.0, -0.4};
  std::vector<double> o = {0.05, -0.05};
  for (int i = 2; i < 10; ++i) {
    c.push_back(static_cast<double>(i));
    o.push_back(static_cast<double>(i) + 0.05);
  }
  const auto r = analyze_latency(c, o);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->matched, 10u);
  EXPECT_EQ(r->offset_ms, 50);
  // Listed the other way round, click 0 takes -0.05 and click 1 finds nothing.
  std::swap(o[0], o[1]);
  const auto r2 = analyze_latency(c, o);
  ASSERT_TRUE(r2);
  EXPECT_EQ(r2->matched, 9u);
}

TEST(AnalyzeLatency, Errors) {
  const auto c7 = clicks(7);
  const auto few = analyze_latency(c7, answered(c7, {0.1}));
  ASSERT_FALSE(few);
  EXPECT_EQ(few.error(), (LatencyError{LatencyError::Kind::TooFewBeats, 7, 8, 0}));
  EXPECT_EQ(few.error().message(), "only 7 of 8 beats were matched");

  const auto none = analyze_latency({}, {});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().found, 0u);

  // Each onset serves one click only: 10 clicks, 3 onsets.
  const auto c10 = clicks(10);
  const std::vector<double> three = {1.1, 2.1, 3.1, nan};
  const auto shared = analyze_latency(c10, three);
  ASSERT_FALSE(shared);
  EXPECT_EQ(shared.error().found, 3u);
}

TEST(AnalyzeLatency, SpreadLimit) {
  struct Case {
    double deviation;  // half the offsets at +dev, half at -dev around 0: MAD = dev exactly
    bool accepted;
    const char* shown;
  };
  for (const Case& k : {Case{0.0401, false, "taps are too irregular: spread 40 ms"}, Case{0.04, true, ""},
                        Case{0.0456, false, "taps are too irregular: spread 46 ms"}}) {
    SCOPED_TRACE(k.deviation);
    const std::vector<double> c(10, 0.0);
    const auto r = analyze_latency(c, answered(c, {-k.deviation, k.deviation}));
    if (k.accepted) {
      ASSERT_TRUE(r);
      EXPECT_EQ(r->spread_ms, k.deviation * 1000);
      EXPECT_EQ(r->offset_ms, 0);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().kind, LatencyError::Kind::TooIrregular);
      EXPECT_NEAR(r.error().spread_ms, k.deviation * 1000, 1e-6);
      EXPECT_EQ(r.error().message(), k.shown);
    }
  }
}

TEST(NoiseGate, Threshold) {
  constexpr float fnan = std::numeric_limits<float>::quiet_NaN();
  constexpr float finf = std::numeric_limits<float>::infinity();
  std::vector<float> ramp;
  for (int i = -60; i <= -41; ++i) ramp.push_back(static_cast<float>(i));
  struct Case {
    std::vector<float> levels;
    float gate;
    const char* why;
  };
  const Case cases[] = {
      {ramp, -36, "20 levels: the 19th (-42) plus 6"},
      {{-80}, -70, "limited below"},
      {{}, -50, "no data"},
      {{fnan, fnan}, -50, "only not-a-number values"},
      {{-20, fnan}, -30, "limited above; NaN dropped"},
      {{finf}, -30, "+inf takes part"},
      {{-finf}, -70, "-inf takes part"},
      {{-45, -60, -55}, -39, "k = ceil(2.85) = 3: the largest"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    EXPECT_EQ(noise_gate_threshold(k.levels), k.gate);
  }
}

}  // namespace
}  // namespace tarlumen::audio
