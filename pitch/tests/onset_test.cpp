// Onset detector: firing rule, hold-off, re-arming and skipped input.
#include <gtest/gtest.h>

#include <cmath>

#include "tarlumen/pitch/onset.hpp"

namespace tarlumen::pitch {
namespace {

// Feeds runs of constant-level blocks to an onset detector and compares the reported times and
// levels with expected ones. run() turns each segment into samples and hands it to process() in
// one call, while the detector carries its clock, baseline and hold-off across segments, so their
// order matters. Other tests drop samples through skip() or use a very low rate.
struct Segment {
  float dbfs;  // constant level; -inf for digital silence
  int blocks;  // 1 ms blocks at 48 kHz
};

struct Onset {
  double time_s;
  float level;
};

std::vector<Onset> run(OnsetDetector& detector, const std::vector<Segment>& segments) {
  std::vector<Onset> onsets;
  for (const Segment& s : segments) {
    const float amplitude = std::isinf(s.dbfs) ? 0.0f : std::pow(10.0f, s.dbfs / 20.0f);
    std::vector<float> block(48 * static_cast<std::size_t>(s.blocks));
    // Alternating signs give every sample the same magnitude without a DC offset; -20 dBFS becomes
    // ±0.1.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = (i % 2 == 0) ? amplitude : -amplitude;
    detector.process(block, [&](double t, float level) { onsets.push_back({t, level}); });
  }
  return onsets;
}

TEST(OnsetDetector, Table) {
  constexpr float kSilence = -INFINITY;
  struct Case {
    const char* why;
    std::vector<Segment> segments;
    std::vector<double> onset_times;
  };
  // Expected times count the 1 ms blocks before the loud one: 100 + 1 + 160 blocks put the second
  // onset at 0.261 s.
  const Case cases[] = {
      {"a step from -70 to -20 fires on the first loud block", {{-70, 200}, {-20, 50}}, {0.2}},
      {"-41 dBFS never fires after silence", {{kSilence, 200}, {-41, 300}}, {}},
      {"-41 dBFS never fires after a -70 baseline", {{-70, 500}, {-41, 300}}, {}},
      {"a second loud block within 150 blocks does not fire", {{-70, 100}, {-20, 1}, {-70, 100}, {-20, 1}}, {0.1}},
      {"after the hold-off and a quiet block it fires again",
       {{-70, 100}, {-20, 1}, {-70, 160}, {-20, 1}}, {0.1, 0.261}},
      {"staying loud does not re-arm", {{-70, 100}, {-20, 400}}, {0.1}},
      {"a rise of less than 12 dB does not fire", {{-50, 2000}, {-39, 10}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    OnsetDetector detector(48000);
    const std::vector<Onset> onsets = run(detector, c.segments);
    ASSERT_EQ(onsets.size(), c.onset_times.size());
    for (std::size_t i = 0; i < onsets.size(); ++i) {
      EXPECT_NEAR(onsets[i].time_s, c.onset_times[i], 1e-12);
      EXPECT_NEAR(onsets[i].level, -20.0f, 1e-3f);
    }
  }
}

TEST(OnsetDetector, SkipShortensHoldOffAndKeepsTheClock) {
  OnsetDetector detector(48000);
  EXPECT_EQ(detector.block_len(), 48u);
  ASSERT_EQ(run(detector, {{-70, 10}, {-20, 1}}).size(), 1u);
  EXPECT_EQ(detector.hold_off(), 150u);
  const float baseline = detector.baseline_dbfs();
  // A partial block, then 100.5 blocks lost.
  detector.process(std::vector<float>(20, 0.5f), [](double, float) {});
  // These 4824 samples shorten the hold-off by 100 whole blocks, from 150 to 50.
  detector.skip(48 * 100 + 24);
  EXPECT_EQ(detector.hold_off(), 50u);
  EXPECT_EQ(detector.samples_seen(), 11u * 48u + 20u + 4824u);
  EXPECT_FALSE(detector.armed());
  EXPECT_EQ(detector.baseline_dbfs(), baseline);
  detector.skip(48 * 1000);
  EXPECT_EQ(detector.hold_off(), 0u) << "never below zero";
  // Lost frames count on the onset clock: quiet to re-arm, then a clap.
  const auto onsets = run(detector, {{-70, 1}, {-20, 1}});
  ASSERT_EQ(onsets.size(), 1u);
  // The sum is 53420 samples, about 1.113 s. Only one full quiet block follows the skips, so the
  // 20 samples left over earlier must not shift the block boundaries.
  EXPECT_NEAR(onsets[0].time_s, (11.0 * 48 + 20 + 4824 + 48000 + 48) / 48000.0, 1e-12);
}

TEST(OnsetDetector, RateBelowOneKilohertzStillHasABlock) {
  OnsetDetector detector(500);
  // At 500 Hz a millisecond is half a sample, so the length is held at one instead of rounding
  // down to zero.
  EXPECT_EQ(detector.block_len(), 1u);
}

}  // namespace
}  // namespace tarlumen::pitch
