// Echo canceller: convergence on a synthetic room, the bulk delay found and followed through
// clock drift and a jump, pass-through (bit for bit) before the delay is known, without a
// reference and over silent music, lost input, and no allocation in the block path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <random>
#include <vector>

#include "signals.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/pitch/analyzer.hpp"
#include "tarlumen/pitch/echo_canceller.hpp"
#include "tarlumen/testing/alloc_counter.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::pitch {
namespace {

constexpr std::size_t kRate = 48000;
constexpr std::size_t kBlock = 480;  // what the analysis thread hands over at a time

struct Tap {
  std::size_t delay;
  float gain;
};

// The mono mix of `stereo` through a sparse room, read at `speed` times the microphone's rate
// (1 + 50e-6: the loudspeaker's clock runs 50 ppm fast); `delay_from`/`extra` move every tap
// later by `extra` samples from sample `delay_from` on (a jump of the bulk delay).
std::vector<float> room(const std::vector<float>& stereo, std::initializer_list<Tap> taps, double speed = 1.0,
                        std::size_t delay_from = SIZE_MAX, std::size_t extra = 0) {
  const std::size_t frames = stereo.size() / 2;
  const auto mono = [&](double pos) {
    const auto f = static_cast<std::size_t>(pos);
    if (f + 1 >= frames) return 0.0;
    const double frac = pos - static_cast<double>(f);
    const double a = 0.5 * (stereo[2 * f] + stereo[2 * f + 1]);
    const double b = 0.5 * (stereo[2 * f + 2] + stereo[2 * f + 3]);
    return a + frac * (b - a);
  };
  std::vector<float> out(frames, 0.0f);
  for (std::size_t i = 0; i < frames; ++i) {
    const std::size_t shift = i >= delay_from ? extra : 0;
    double v = 0.0;
    for (const Tap& t : taps) {
      if (i >= t.delay + shift) v += t.gain * mono(static_cast<double>(i - t.delay - shift) * speed);
    }
    out[i] = static_cast<float>(v);
  }
  return out;
}

// A track that sounds at every frequency up to about 2 kHz (noise through two one-pole low-passes,
// stereo, about -25 dBFS), so that the filter can learn the whole room there (music teaches it
// only where it plays) and a clock drift read by linear interpolation stays a fixed filter.
std::vector<float> noise_track(std::size_t frames, std::uint32_t seed = 3) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> white(0.0f, 0.2f);
  std::vector<float> out(2 * frames);
  float l1 = 0.0f, l2 = 0.0f, r1 = 0.0f, r2 = 0.0f;
  for (std::size_t i = 0; i < frames; ++i) {
    l1 += 0.25f * (white(rng) - l1);
    l2 += 0.25f * (l1 - l2);
    r1 += 0.25f * (white(rng) - r1);
    r2 += 0.25f * (r1 - r2);
    out[2 * i] = l2;
    out[2 * i + 1] = 0.5f * (l2 + r2);
  }
  return out;
}

const std::initializer_list<Tap> kRoom = {{720, 0.5f}, {912, 0.2f}, {1300, -0.12f}, {2400, 0.05f}};

// Feeds the reference and the microphone block by block, as the analysis thread does (the music
// of a block first), and collects the canceller's output.
struct Output {
  std::vector<float> out;
  std::vector<bool> passed;  // per block: the output was the input itself
};

Output run(EchoCanceller& echo, const std::vector<float>* music, const std::vector<float>& mic, std::size_t from = 0,
        std::size_t to = SIZE_MAX) {
  Output r;
  to = std::min(to, mic.size());
  for (std::size_t i = from; i < to; i += kBlock) {
    const std::size_t n = std::min(kBlock, to - i);
    if (music) echo.push_reference(std::span(*music).subspan(2 * i, 2 * n), n, kRate);
    const std::span<const float> in = std::span(mic).subspan(i, n);
    const std::span<const float> got = echo.process(in);
    EXPECT_EQ(got.size(), n);
    r.passed.push_back(got.data() == in.data());
    r.out.insert(r.out.end(), got.begin(), got.end());
  }
  return r;
}

double power(std::span<const float> x) {
  double s = 0.0;
  for (float v : x) s += static_cast<double>(v) * v;
  return s / static_cast<double>(std::max<std::size_t>(x.size(), 1));
}

// Echo return loss enhancement over [from, to) seconds of a run that started at 0.
double erle_db(const std::vector<float>& mic, const Output& r, double from_s, double to_s) {
  const auto a = static_cast<std::size_t>(from_s * kRate);
  const auto b = std::min(static_cast<std::size_t>(to_s * kRate), r.out.size());
  return 10.0 * std::log10(power(std::span(mic).subspan(a, b - a)) / power(std::span(r.out).subspan(a, b - a)));
}

class EchoCancellerTest : public ::testing::Test {
 protected:
  void SetUp() override { log::set_sinks({}); }
};

TEST_F(EchoCancellerTest, ConvergesOnARoomAndFindsItsDelay) {
  const std::vector<float> music = noise_track(8 * kRate);
  const std::vector<float> mic = room(music, kRoom);
  testing::LogCapture logs;
  EchoCanceller echo(kRate);
  const Output r = run(echo, &music, mic);
  ASSERT_TRUE(echo.delay().has_value());
  EXPECT_NEAR(*echo.delay(), 720.0, 12.0);
  EXPECT_GT(echo.delays().confidence(), echo::kMinConfidence);
  const log::Record found = logs.once("echo delay found");  // once: the delay never moved
  EXPECT_EQ(found.level, log::Level::Debug);
  EXPECT_NEAR(std::stod(found.field("delay_ms")), 15.0, 0.3);
  EXPECT_GE(std::stod(found.field("confidence")), echo::kMinConfidence);
  // Found within a second; 25 dB of the echo gone two seconds later.
  EXPECT_GT(erle_db(mic, r, 3.0, 8.0), 25.0);
  EXPECT_EQ(echo.blocks_late(), 0u);
}

TEST(EchoDelay, AcceptsAfterTwoAgreeingEstimatesAndChangesAfterThree) {
  struct Step {
    double delay;
    std::optional<double> accepted;  // after this estimate
    bool moved;
    const char* why;
  };
  const Step steps[] = {
      {700.0, std::nullopt, false, "one estimate is not enough"},
      {900.0, std::nullopt, false, "a disagreeing one starts over"},
      {905.0, 902.5, true, "two within 12 samples: their mean"},
      {906.5, 903.5, false, "the same delay is followed slowly"},
      {1300.0, 903.5, false, "a new value, once"},
      {1304.0, 903.5, false, "twice"},
      {903.0, 903.375, false, "back at the old one: the change is forgotten"},
      {1300.0, 903.375, false, "the new value again, once"},
      {1301.0, 903.375, false, "twice"},
      {1302.0, 1301.0, true, "three times in a row: the delay moves"},
  };
  echo::DelayEstimator d;
  for (const Step& s : steps) {
    EXPECT_EQ(d.accept({s.delay, 20.0}), s.moved) << s.why;
    EXPECT_EQ(d.delay().has_value(), s.accepted.has_value()) << s.why;
    if (s.accepted && d.delay()) {
      EXPECT_NEAR(*d.delay(), *s.accepted, 1e-9) << s.why;
    }
  }
  EXPECT_EQ(d.changes(), 2u);
}

TEST(EchoDelay, WhileTheCancellerRemovesEchoOnlyAStrongPeakMovesTheDelay) {
  echo::DelayEstimator d;
  d.accept({720.0, 30.0});
  d.accept({721.0, 30.0});
  ASSERT_TRUE(d.delay().has_value());
  d.set_hold(true);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(d.accept({1300.0, 15.0}));  // a chord's other lag
  EXPECT_NEAR(*d.delay(), 720.5, 1e-9);
  for (int i = 0; i < echo::kHeldChangeAgreeing - 1; ++i) EXPECT_FALSE(d.accept({1200.0, 40.0}));
  EXPECT_TRUE(d.accept({1200.0, 40.0}));  // the path moved: six strong estimates in a row
  EXPECT_NEAR(*d.delay(), 1200.0, 1e-9);
}

TEST_F(EchoCancellerTest, KeepsAVoiceWhileRemovingTheMusic) {
  const std::vector<float> music = noise_track(8 * kRate);
  const std::vector<float> leak = room(music, kRoom);
  const std::vector<float> voice = signals::voice(262.0, 8 * kRate, {.vibrato_cents = 30, .amplitude = 0.1});
  std::vector<float> mic(leak.size());
  for (std::size_t i = 0; i < mic.size(); ++i) mic[i] = leak[i] + voice[i];
  EchoCanceller echo(kRate);
  const Output r = run(echo, &music, mic);
  // What is left after 3 s is the voice, within 1 dB, and the error against it is 10 dB down.
  const std::size_t a = 3 * kRate;
  double err = 0.0;
  for (std::size_t i = a; i < mic.size(); ++i) err += std::pow(r.out[i] - voice[i], 2.0);
  err /= static_cast<double>(mic.size() - a);
  const double v = power(std::span(voice).subspan(a));
  EXPECT_NEAR(10.0 * std::log10(power(std::span(r.out).subspan(a)) / v), 0.0, 1.0);
  EXPECT_LT(10.0 * std::log10(err / v), -10.0);
}

TEST_F(EchoCancellerTest, FollowsClockDriftAndADelayJump) {
  struct Case {
    const char* why;
    double speed;
    std::size_t jump_at;
    std::size_t extra;
    double final_delay;
    double min_erle_db;  // a drifting path is a moving target: the filter follows it less closely
  };
  const Case cases[] = {
      // 50 ppm over 20 s: the delay shrinks by 48 samples, past the 32 that move the window.
      {"drift", 1.0 + 50e-6, SIZE_MAX, 0, 720.0 - 50e-6 * 20.0 * kRate, 10.0},
      // The output buffer grows by 10 ms at 10 s.
      {"jump", 1.0, 10 * kRate, 480, 1200.0, 18.0},
  };
  const std::vector<float> music = noise_track(20 * kRate);
  for (const Case& c : cases) {
    const std::vector<float> mic = room(music, kRoom, c.speed, c.jump_at, c.extra);
    EchoCanceller echo(kRate);
    const Output r = run(echo, &music, mic);
    ASSERT_TRUE(echo.delay().has_value()) << c.why;
    EXPECT_NEAR(*echo.delay(), c.final_delay, 12.0) << c.why;
    EXPECT_GT(erle_db(mic, r, 16.0, 20.0), c.min_erle_db) << c.why;
  }
}

TEST_F(EchoCancellerTest, PassesThroughBitForBitUntilTheDelayIsKnown) {
  const std::vector<float> music = signals::music(3 * kRate);
  const std::vector<float> silence(music.size(), 0.0f);
  const std::vector<float> voice = signals::voice(220.0, 3 * kRate, {.vibrato_cents = 30});
  const std::vector<float> mic = room(music, kRoom);
  {  // without a reference: the input itself, always
    EchoCanceller echo(kRate);
    const Output r = run(echo, nullptr, mic);
    EXPECT_EQ(std::count(r.passed.begin(), r.passed.end(), false), 0);
    EXPECT_FALSE(echo.active());
  }
  {  // music that does not reach the microphone: no delay is found
    EchoCanceller echo(kRate);
    const Output r = run(echo, &music, voice);
    EXPECT_EQ(std::count(r.passed.begin(), r.passed.end(), false), 0);
    EXPECT_FALSE(echo.delay().has_value());
  }
  {  // a leak: the blocks before the delay is found are the input itself
    EchoCanceller echo(kRate);
    const Output r = run(echo, &music, mic, 0, kRate / 4);
    EXPECT_FALSE(echo.active());
    EXPECT_EQ(std::count(r.passed.begin(), r.passed.end(), false), 0);
  }
  {  // found, then the song ends: once its echo has died away (delay and filter length), the
     // output over silent music equals the input bit for bit
    EchoCanceller echo(kRate);
    run(echo, &music, mic);
    ASSERT_TRUE(echo.active());
    const Output r = run(echo, &silence, voice);
    ASSERT_EQ(r.out.size(), voice.size());
    const std::size_t tail = kRate / 4;
    EXPECT_EQ(std::memcmp(r.out.data() + tail, voice.data() + tail, (voice.size() - tail) * sizeof(float)), 0);
    EXPECT_TRUE(echo.active());  // the next song starts warm
  }
  {  // switched off
    EchoCanceller echo(kRate, EchoConfig{.enabled = false});
    const Output r = run(echo, &music, mic);
    EXPECT_EQ(std::count(r.passed.begin(), r.passed.end(), false), 0);
  }
}

TEST_F(EchoCancellerTest, TheAnalyzerWithoutAReferenceGivesTheSameFramesWithTheCancellerOnOrOff) {
  const std::vector<float> voice = signals::voice(196.0, kRate, {.vibrato_cents = 40, .jitter = 0.003});
  std::vector<PitchFrame> frames[2];
  for (int on = 0; on < 2; ++on) {
    auto d = detector::create(DetectorAlgorithm::Mpm, DetectorConfig{});
    ASSERT_TRUE(d.has_value());
    Analyzer a(std::move(*d), AnalyzerConfig{.echo_cancel = on == 1});
    for (std::size_t i = 0; i < voice.size(); i += 700) {  // pieces that do not match the blocks
      a.process(std::span(voice).subspan(i, std::min<std::size_t>(700, voice.size() - i)),
                [&](const PitchFrame& f) { frames[on].push_back(f); });
    }
  }
  ASSERT_EQ(frames[0].size(), frames[1].size());
  for (std::size_t i = 0; i < frames[0].size(); ++i) {
    EXPECT_EQ(frames[0][i].hz, frames[1][i].hz);
    EXPECT_EQ(frames[0][i].clarity, frames[1][i].clarity);
    EXPECT_EQ(frames[0][i].level_dbfs, frames[1][i].level_dbfs);
  }
}

TEST_F(EchoCancellerTest, LostInputKeepsTheDelay) {
  const std::vector<float> music = noise_track(8 * kRate);
  const std::vector<float> mic = room(music, kRoom);
  EchoCanceller echo(kRate);
  run(echo, &music, mic, 0, 4 * kRate);
  ASSERT_TRUE(echo.delay().has_value());
  const double before = *echo.delay();
  // 0.1 s of capture lost: the music went on, the microphone's samples never came.
  const std::size_t lost = kRate / 10;
  const std::size_t resume = 4 * kRate + lost;
  echo.push_reference(std::span(music).subspan(2 * 4 * kRate, 2 * lost), lost, kRate);
  echo.skip(lost);
  const Output r = run(echo, &music, mic, resume);
  EXPECT_NEAR(*echo.delay(), before, 12.0);
  EXPECT_EQ(echo.delays().changes(), 1u);  // found once, never moved
  const std::span<const float> heard = std::span(mic).subspan(resume + kRate);
  EXPECT_GT(10.0 * std::log10(power(heard) / power(std::span(r.out).subspan(kRate))), 20.0);
}

TEST_F(EchoCancellerTest, OtherReferenceRatesAreResampled) {
  // The output device runs at 44.1 kHz; the microphone (after its resampler) at 48 kHz.
  const std::size_t seconds = 6;
  const std::vector<float> music44 = noise_track(seconds * 44100);
  std::vector<float> music48(2 * seconds * kRate);  // the same track at 48 kHz
  for (std::size_t i = 0; i < seconds * kRate; ++i) {
    const double pos = static_cast<double>(i) * 44100.0 / kRate;
    const auto f = static_cast<std::size_t>(pos);
    const auto frac = static_cast<float>(pos - static_cast<double>(f));
    for (std::size_t c = 0; c < 2; ++c) {
      const float a = music44[2 * f + c];
      const float b = 2 * f + 2 + c < music44.size() ? music44[2 * f + 2 + c] : a;
      music48[2 * i + c] = a + frac * (b - a);
    }
  }
  const std::vector<float> mic = room(music48, kRoom);
  EchoCanceller echo(kRate);
  Output r;
  std::size_t ref_at = 0;
  for (std::size_t i = 0; i < mic.size(); i += kBlock) {
    const std::size_t ref_end = std::min(music44.size() / 2, (i + kBlock) * 44100 / kRate);
    echo.push_reference(std::span(music44).subspan(2 * ref_at, 2 * (ref_end - ref_at)), ref_end - ref_at, 44100);
    ref_at = ref_end;
    const std::span<const float> got = echo.process(std::span(mic).subspan(i, kBlock));
    r.out.insert(r.out.end(), got.begin(), got.end());
  }
  ASSERT_TRUE(echo.delay().has_value());
  EXPECT_NEAR(*echo.delay(), 720.0, 12.0);
  EXPECT_GT(erle_db(mic, r, 3.0, 6.0), 15.0);
}

TEST_F(EchoCancellerTest, TheBlockPathAllocatesNothing) {
  const std::vector<float> music = signals::music(6 * kRate);
  const std::vector<float> mic = room(music, kRoom);
  EchoCanceller echo(kRate);
  run(echo, &music, mic, 0, 2 * kRate);  // the delay is found (and logged) here
  ASSERT_TRUE(echo.active());
  std::size_t cleaned = 0;
  {
    tarlumen::testing::CountAllocations count;
    for (std::size_t i = 2 * kRate; i + kBlock <= mic.size(); i += kBlock) {
      echo.push_reference(std::span(music).subspan(2 * i, 2 * kBlock), kBlock, kRate);
      cleaned += echo.process(std::span(mic).subspan(i, kBlock)).size();
    }
    EXPECT_EQ(count.allocations(), 0u);
  }
  EXPECT_EQ(cleaned, 4 * kRate);
}

}  // namespace
}  // namespace tarlumen::pitch
