// Detector configuration checks, the core's lag layout, accuracy on tones and voice-like signals,
// and the windows that must give no pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "signals.hpp"
#include "tarlumen/pitch/autocorr.hpp"
#include "tarlumen/pitch/detector.hpp"
#include "tarlumen/pitch/mpm.hpp"
#include "tarlumen/pitch/yin.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::pitch {
namespace {

// Checks pitch detection at two levels: complete detectors, with MPM and YIN run over the same
// cases, and the pieces beneath them, namely autocorrelation, key maxima, the cmnd curve and peak
// refinement. Nearly everything is built from this one configuration, so literals further down
// depend on it: 2048-sample windows, lags 43 to 741, 742 entries per lag array. Changing a value
// here means reworking those numbers. Expected results come from direct sums, from the known
// frequency of a synthetic signal or from hand-worked values, and the random noise is seeded so
// that runs repeat.
constexpr DetectorConfig kSystem{2048, 48000, 65.0f, 1100.0f};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A failed creation is recorded as a non-fatal failure and returned as null, because gtest's fatal
// assertions cannot be used in a function that returns a value. The caller has to stop the test
// itself before using the pointer.
std::unique_ptr<Detector> make(DetectorAlgorithm algorithm, const DetectorConfig& config = kSystem) {
  auto d = detector::create(algorithm, config);
  EXPECT_TRUE(d.has_value());
  return d ? std::move(*d) : nullptr;
}

TEST(DetectorCreate, ConfigurationErrors) {
  const std::string rate = "sample rate is below 8000 Hz";
  const std::string range = "frequency range must satisfy 0 < min_hz < max_hz < sample_rate / 4";
  const std::string too_long = "window is too long";
  const std::string too_short = "window too short for min_hz";
  struct Case {
    DetectorConfig config;
    std::string expected;  // empty: accepted
    const char* why;
  };
  // Each rejected row pins one rule, often at its boundary. The max_lag figures fit the period of
  // min_hz rounded up plus 2: 48000 / 65 = 738.5 gives 741, so 1482 samples pass and 1481 do not,
  // while 48000 / 40 = 1200 gives 1202. NaN makes every ordered comparison false, so the range
  // must be tested as a condition that holds, not as one that is violated. With 1e-30 Hz the
  // period is far beyond any integer type and has to saturate before conversion.
  const Case cases[] = {
      {{2048, 7999, 65, 1100}, rate, "rate just below 8000"},
      {{2048, 8000, 65, 1100}, "", "8000 Hz is accepted"},
      {{2048, 48000, 65, 12000}, range, "max_hz equal to rate / 4"},
      {{2048, 48000, 0, 1100}, range, "min_hz 0"},
      {{2048, 48000, 1100, 1100}, range, "min_hz equal to max_hz"},
      {{2048, 48000, 1200, 1100}, range, "min_hz above max_hz"},
      {{2048, 48000, kNaN, 1100}, range, "NaN min_hz"},
      {{2048, 48000, 65, kNaN}, range, "NaN max_hz"},
      {{100000, 48000, 0, 1100}, range, "range is checked before the window"},
      {{65537, 48000, 65, 1100}, too_long, "window one above 65536"},
      {{65536, 48000, 65, 1100}, "", "65536 passes the length check"},
      {{2048, 48000, 40, 1100}, too_short, "max_lag 1202 needs 2404 samples"},
      {{1482, 48000, 65, 1100}, "", "exactly 2 x max_lag"},
      {{1481, 48000, 65, 1100}, too_short, "one below 2 x max_lag"},
      {{2048, 48000, 1e-30f, 1100}, too_short, "max_lag saturates"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (auto algorithm : {DetectorAlgorithm::Yin, DetectorAlgorithm::Mpm}) {
      // A new capture for each creation ties the records to this configuration and algorithm
      // alone.
      testing::LogCapture capture;
      auto d = detector::create(algorithm, c.config);
      if (c.expected.empty()) {
        EXPECT_TRUE(d.has_value());
      } else {
        // Fatal, because error() may only be read when there is no value.
        ASSERT_FALSE(d.has_value());
        EXPECT_EQ(d.error().message(), c.expected);
        EXPECT_TRUE(capture.records().empty()) << "a failed construction logs nothing";
      }
    }
  }
}

TEST(DetectorCreate, SystemConfigurationLayoutAndLog) {
  auto core = DetectorCore::create(kSystem);
  ASSERT_TRUE(core.has_value());
  // 48000 / 1100 = 43.6 is rounded down, so the shortest lag still covers max_hz.
  EXPECT_EQ(core->min_lag(), 43u);
  EXPECT_EQ(core->max_lag(), 741u);
  // A linear autocorrelation up to lag 741 needs at least 2048 + 741 = 2789 points to avoid
  // wrap-around, and 4096 is the next power of two.
  EXPECT_EQ(core->fft_len(), 4096u);
  // Lags 0 to 741 inclusive, so a lag is used directly as the index.
  EXPECT_EQ(core->r().size(), 742u);
  EXPECT_EQ(core->m().size(), 742u);

  // Opened after the core was built, so the record looked up below can only come from the full
  // detector.
  testing::LogCapture capture;
  auto d = make(DetectorAlgorithm::Mpm);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->sample_rate(), 48000u);
  EXPECT_EQ(d->window_size(), 2048u);
  const log::Record record = capture.once("pitch detector created");
  EXPECT_EQ(record.level, log::Level::Debug);
  EXPECT_EQ(record.target, "tarlumen_pitch::detector");
  EXPECT_EQ(record.field("algorithm"), "mpm");
  EXPECT_EQ(record.field("sample_rate"), "48000");
  EXPECT_EQ(record.field("window_size"), "2048");
  // Fields are compared as text, so the float 65.0f has to be printed without decimals.
  EXPECT_EQ(record.field("min_hz"), "65");
  EXPECT_EQ(record.field("max_hz"), "1100");
}

TEST(DetectorCore, OverlapEnergiesAndAutocorrelationMatchDirectSums) {
  auto core = DetectorCore::create(kSystem);
  ASSERT_TRUE(core.has_value());
  const std::vector<float> x = signals::voice(180.0, 2048, {.vibrato_cents = 30, .jitter = 0.004});
  ASSERT_TRUE(core->autocorrelate(x));
  // Covers both ends of the array, the shortest searched lag (43), the longest (741) and one in
  // between.
  for (std::size_t tau : {0u, 1u, 43u, 300u, 741u}) {
    double r = 0.0;
    double m = 0.0;
    // Only pairs that lie inside the window count, so the overlap shrinks with the lag: 2048 terms
    // at 0 but 1307 at 741. A circular correlation would add wrapped products and fail here.
    for (std::size_t j = 0; j + tau < x.size(); ++j) {
      r += static_cast<double>(x[j]) * x[j + tau];
      m += static_cast<double>(x[j]) * x[j] + static_cast<double>(x[j + tau]) * x[j + tau];
    }
    // r can pass close to zero, where a purely relative tolerance would vanish, hence the absolute
    // part. m is a sum of squares and needs none.
    EXPECT_NEAR(core->r()[tau], r, 1e-4 * std::abs(r) + 1e-4) << tau;
    EXPECT_NEAR(core->m()[tau], m, 1e-5 * m) << tau;
  }
}

// The shape is ignored when pure_sine is set. Tolerances widen for signals whose pitch moves
// inside a window, since one estimate has to stand for about 43 ms.
struct Signal {
  const char* name;
  signals::VoiceShape shape;
  bool pure_sine;
  double tolerance_cents;
  float min_clarity;
};

TEST(DetectorAccuracy, TonesAndVoiceLikeSignalsWithinAFewCents) {
  const Signal kinds[] = {
      {"sine", {}, true, 2.0, 0.99f},
      {"vowel a", {.vowel = 0}, false, 2.0, 0.95f},
      {"vowel i, vibrato 50 cents", {.vibrato_cents = 50, .vowel = 1}, false, 8.0, 0.8f},
      {"vowel u, jitter", {.jitter = 0.003, .vowel = 2}, false, 8.0, 0.8f},
      {"vowel a, vibrato and jitter", {.vibrato_cents = 40, .vibrato_hz = 6.0, .jitter = 0.002}, false, 10.0, 0.7f},
  };
  // Chosen inside 65 to 1100 Hz with room for vibrato: 50 cents above 1050 Hz is about 1081 Hz,
  // and 50 cents below 70 Hz is about 68 Hz.
  const double frequencies[] = {70, 98, 147, 220, 330, 440, 660, 880, 1050};
  for (auto algorithm : {DetectorAlgorithm::Mpm, DetectorAlgorithm::Yin}) {
    auto d = make(algorithm);
    ASSERT_TRUE(d);
    for (const Signal& kind : kinds) {
      for (double hz : frequencies) {
        SCOPED_TRACE(::testing::Message() << algorithm_name(algorithm) << " " << kind.name << " " << hz << " Hz");
        const std::size_t n = 48000 / 4;
        const std::vector<float> x = kind.pure_sine ? signals::sine(hz, n) : signals::voice(hz, n, kind.shape);
        // Five windows, starting at 0, 2400, 4800, 7200 and 9600, sample different phases of the
        // vibrato.
        for (std::size_t start = 0; start + 2048 <= n; start += 2400) {
          const Detection got = d->detect(std::span(x).subspan(start, 2048));
          ASSERT_TRUE(got.has_value()) << "window at " << start;
          // The estimate is compared with the pitch at the middle of the window, 1024 samples
          // after its start. Using the start would add an error whenever the pitch is gliding.
          const double t = static_cast<double>(start + 1024) / 48000.0;
          const double expected = kind.pure_sine ? hz : signals::voice_hz(hz, kind.shape, t);
          EXPECT_LE(std::abs(signals::cents(got->hz, expected)), kind.tolerance_cents)
              << "window at " << start << " gave " << got->hz;
          EXPECT_GE(got->clarity, kind.min_clarity);
        }
      }
    }
  }
}

TEST(DetectorAccuracy, UnusableWindowsGiveNoPitch) {
  // A single bad sample in an otherwise clear 440 Hz tone must be enough to reject the window.
  std::vector<float> nan_window = signals::sine(440, 2048);
  nan_window[700] = kNaN;
  std::vector<float> inf_window = signals::sine(440, 2048);
  inf_window[5] = std::numeric_limits<float>::infinity();
  struct Case {
    const char* why;
    std::vector<float> window;
  };
  // The 40 Hz tone has a period of 1200 samples, beyond the longest lag of 741, so it must not be
  // reported as some other pitch. The lengths 2047 and 2049 show that the window size has to match
  // exactly.
  const Case cases[] = {
      {"all zero", std::vector<float>(2048, 0.0f)},
      {"below the silence energy", std::vector<float>(2048, 1e-7f)},
      {"a NaN sample", nan_window},
      {"an infinite sample", inf_window},
      {"too short", signals::sine(440, 2047)},
      {"too long", signals::sine(440, 2049)},
      {"empty", {}},
      {"below the range (40 Hz)", signals::sine(40, 2048)},
  };
  for (auto algorithm : {DetectorAlgorithm::Mpm, DetectorAlgorithm::Yin}) {
    auto d = make(algorithm);
    for (const Case& c : cases) {
      EXPECT_FALSE(d->detect(c.window).has_value()) << algorithm_name(algorithm) << ": " << c.why;
    }
  }
}

// For a constant, 2r/m equals 1 at every lag, so the curve never goes negative and no lobe opens
// after the one at lag 0. The level is well above silence, so the energy check is not what rejects
// it.
TEST(Mpm, ConstantWindowHasNoKeyMaximum) {
  auto d = make(DetectorAlgorithm::Mpm);
  EXPECT_FALSE(d->detect(std::vector<float>(2048, 0.5f)).has_value());
}

TEST(Mpm, KeyMaximaSkipTheLobeEdgesAndResume) {
  // Lobes: [2..3] max at 3, [5..7] max at 6 (a later equal value does not replace it), [9..10]
  // whose maximum is end itself and so is not a key maximum.
  const std::vector<float> nsdf = {1, -0.1f, 0.2f, 0.5f, -0.2f, 0.3f, 0.8f, 0.8f, 0, 0.1f, 0.9f};
  // The 3 is min_lag and the 10 is end. The first maximum sits exactly on min_lag, which shows
  // that the bound is inclusive.
  mpm::KeyMaxima scan(nsdf, 1, 3, 10);
  EXPECT_EQ(mpm::next_key_maximum(scan), 3u);
  // The position is kept in scan, so this call carries on after the first lobe instead of finding
  // lag 3 again.
  EXPECT_EQ(mpm::next_key_maximum(scan), 6u);
  EXPECT_EQ(mpm::next_key_maximum(scan), std::nullopt);
  mpm::KeyMaxima late(nsdf, 1, 4, 10);
  EXPECT_EQ(mpm::next_key_maximum(late), 6u) << "a maximum below min_lag is passed over";
}

TEST(Yin, NoDipBelowThresholdFallsBackToTheGlobalMinimum) {
  // Strong noise over a 300 Hz tone lifts every cmnd value above 0.15.
  std::vector<float> x = signals::sine(300, 2048, 48000, 0.5);
  // The fixed seed repeats the engine's sequence, but the standard leaves the algorithm of
  // normal_distribution to the library, so the noise can differ between platforms. The check on
  // the lowest value below guards against that.
  std::mt19937 rng(1);
  std::normal_distribution<float> noise(0.0f, 0.2f);
  for (float& v : x) v += noise(rng);
  auto yin = Yin::create(kSystem);
  ASSERT_TRUE(yin.has_value());
  const Detection got = (*yin)->detect(x);
  const auto cmnd = (*yin)->cmnd();
  // The search runs over lags 43 to 740, as the end iterator is exclusive.
  const auto lowest = std::min_element(cmnd.begin() + 43, cmnd.begin() + 741);
  ASSERT_GE(*lowest, 0.15f) << "the fixture must have no dip below the threshold";
  const double lag = static_cast<double>(lowest - cmnd.begin());
  ASSERT_TRUE(got.has_value());
  // The reported pitch may be refined between samples, so it can differ from the whole-number lag
  // by up to one.
  EXPECT_NEAR(48000.0 / got->hz, lag, 1.0) << "the pitch of the global minimum";
  // Clarity comes from the dip's sampled value, so a dip of at least 0.15 cannot give more than
  // 0.85.
  EXPECT_FLOAT_EQ(got->clarity, 1.0f - *lowest);
  EXPECT_LE(got->clarity, 0.85f);
}

TEST(ParabolicShift, StaysWithinOneLag) {
  struct Case {
    float a, b, c, expected;
  };
  // The inputs are three neighbouring values and the result is the vertex offset from the middle
  // one, 0.5 (a - c) / (a - 2b + c). For 0, 1, 0.5 that is -0.25 / -1.5 = 0.1667. For 0, 0.45, 1
  // it is -0.5 / 0.1 = -5, which becomes 0 and is not clamped to -1.
  const Case cases[] = {
      {1, 2, 1, 0.0f},        // symmetric peak
      {0, 1, 0.5f, 0.1666667f},
      {1, 1, 1, 0.0f},        // flat: den 0
      {0, 0.45f, 1, 0.0f},    // vertex 5 lags away: replaced by 0
      {kNaN, 1, 0, 0.0f},
  };
  for (const Case& c : cases) {
    const float got = parabolic_shift(c.a, c.b, c.c);
    EXPECT_NEAR(got, c.expected, 1e-6f) << c.a << " " << c.b << " " << c.c;
    EXPECT_LE(std::abs(got), 1.0f);
  }
}

}  // namespace
}  // namespace tarlumen::pitch
