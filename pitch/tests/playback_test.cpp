// Playback-leak rejection: reference rings, correlation verdicts per channel, the spectral test
// with its learning steps, and the rejection log cadence.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "signals.hpp"
#include "tarlumen/pitch/level.hpp"
#include "tarlumen/pitch/playback.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::pitch {
namespace {

// Plays synthetic music into a leak detector's reference rings, then offers it microphone windows
// made from the same music, delayed, scaled or mixed with other sound, and checks which are
// rejected. Scene holds the detector, the played samples and a fixed clock, and window() builds
// the microphone side. Some tests call check_frame() for the whole decision; others call
// prepare_mic() and then correlate() or check_spectrum() to look at one stage. SpectrumStep wraps
// that second route, and its detector keeps the learned gains from step to step.
constexpr std::size_t kWindow = 2048;
// Decimated by 8 this gives 3000 values, twice the 1500 a ring holds, so the rings end up with the
// last quarter second.
constexpr std::size_t kFrames = 48000 / 2;  // half a second of music, a multiple of 8 frames

using Mix = std::function<float(float l, float r)>;
// The factor of a half keeps full-scale channels within full scale. Equal channels give the same
// signal in kMid and exact zeros in kSide.
const Mix kMid = [](float l, float r) { return (l + r) * 0.5f; };
const Mix kLeft = [](float l, float) { return l; };
const Mix kRight = [](float, float r) { return r; };
const Mix kSide = [](float l, float r) { return (l - r) * 0.5f; };

// Uniform noise held for 8 samples, so that decimation to 6000 Hz keeps all of its power.
std::vector<float> noise(std::size_t n, float amplitude, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-amplitude, amplitude);
  std::vector<float> out(n);
  // The last run is cut short when n is not a multiple of 8, so the fill stays inside the vector.
  for (std::size_t i = 0; i < n; i += 8) std::fill_n(out.begin() + i, std::min<std::size_t>(8, n - i), dist(rng));
  return out;
}

// Stereo from two independent mono signals: l = a·p + b·q, r = c·p + d·q.
std::vector<float> stereo(const std::vector<float>& p, const std::vector<float>& q, float a, float b, float c, float d) {
  // The length comes from p, so q must have at least as many samples.
  std::vector<float> out(2 * p.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    out[2 * i] = a * p[i] + b * q[i];
    out[2 * i + 1] = c * p[i] + d * q[i];
  }
  return out;
}

// Unit gain and no delay leave just the mono mix of the music, ready to be placed in either
// channel by stereo().
std::vector<float> pad() { return signals::leak(signals::music(kFrames), 1.0, 0); }

// A detector that has already heard all of `reference`, so its rings end at the last played frame
// and every delay counts back from there. `clock` is the sample position the tests pass in; the
// helper itself does not advance it.
struct Scene {
  PlaybackLeakDetector leak{48000, kWindow};
  std::vector<float> reference;  // interleaved stereo, all of it played
  std::uint64_t clock = 100000;

  explicit Scene(std::vector<float> played) : reference(std::move(played)) {
    const std::size_t frames = reference.size() / 2;
    // Pieces of 480 frames are 10 ms long and a multiple of 8, so each full one yields 60
    // decimated values. An empty reference pushes nothing at all.
    for (std::size_t f = 0; f < frames; f += 480) {
      const std::size_t n = std::min<std::size_t>(480, frames - f);
      leak.push_reference(std::span(reference).subspan(2 * f, 2 * n), n, 48000);
    }
  }

  // The microphone window that ends now: gain × mix(reference) heard `delay` frames late, plus extra.
  std::vector<float> window(const Mix& mix, float gain, std::size_t delay, const std::vector<float>& extra = {}) const {
    const std::size_t frames = reference.size() / 2;
    std::vector<float> w(kWindow);
    for (std::size_t i = 0; i < kWindow; ++i) {
      // delay + kWindow must not exceed the number of frames, or the unsigned subtraction wraps.
      // With 24000 frames and a delay of 1600 the window covers frames 20352 to 22399.
      const std::size_t f = frames - delay - kWindow + i;
      // `extra` is either empty or holds at least kWindow samples. A gain of 0 leaves `extra`
      // alone in the window.
      w[i] = gain * mix(reference[2 * f], reference[2 * f + 1]) + (extra.empty() ? 0.0f : extra[i]);
    }
    return w;
  }
};

TEST(PlaybackRings, MirroredRingsCountNonZeroValuesAndIgnoreLowRates) {
  PlaybackLeakDetector leak(48000, kWindow);
  std::vector<float> frames(2 * 800, 0.25f);
  leak.push_reference(frames, 800, 5999);
  EXPECT_EQ(leak.ring(0).nonzero, 0u) << "a rate below 6000 Hz leaves the rings untouched";
  EXPECT_EQ(leak.ring(0).write_pos, 0u);

  leak.push_reference(frames, 800, 48000);  // 100 decimated values
  const auto& mid = leak.ring(0);
  EXPECT_EQ(mid.write_pos, 100u);
  EXPECT_EQ(mid.nonzero, 100u);
  EXPECT_EQ(leak.ring(1).nonzero, 0u) << "identical channels leave the side ring silent";
  EXPECT_FLOAT_EQ(mid.window().back(), 0.25f);
  // Each value is stored twice, 1500 places apart, so a full ring length can be read as one
  // contiguous span from any write position.
  for (std::size_t i = 0; i < playback::kRingLen; ++i) EXPECT_EQ(mid.samples[i], mid.samples[i + 1500]);

  // 0.25 s of delivered silence empties every ring.
  const std::vector<float> silence(2 * 12000, 0.0f);
  // 12000 frames decimate to 1500 zeros, exactly one ring length, so the 100 earlier values are
  // all overwritten and the counts return to 0.
  leak.push_reference(silence, 12000, 48000);
  for (std::size_t ch = 0; ch < 4; ++ch) EXPECT_EQ(leak.ring(ch).nonzero, 0u);
}

TEST(PlaybackLeak, DelayedScaledCopyIsRejectedWithItsChannel) {
  const std::vector<float> p = pad();
  const std::vector<float> q = noise(kFrames, 0.2f, 5);
  struct Case {
    const char* channel;
    std::vector<float> played;
    Mix mix;
    float level_dbfs;  // quiet input tests all four channels when the music has side content
    std::size_t delay;
  };
  // In the left and right cases the other channel carries 3p, so the mid mix is mostly unrelated
  // sound. In the side case l = 3p + q and r = 3p - q, which makes mid 3p and side exactly q.
  // Delays are multiples of 8 to stay on the decimation grid; the longest, 9000 frames, is 1125
  // values and still fits, since 1500 - 256 - 1125 = 119.
  const Case cases[] = {
      {"mid", signals::music(kFrames), kMid, -20.0f, 1440},
      {"mid", signals::music(kFrames), kMid, -20.0f, 8},
      {"mid", signals::music(kFrames), kMid, -45.0f, 9000},
      {"left", stereo(p, q, 0, 1, 3, 0), kLeft, -45.0f, 800},
      {"right", stereo(p, q, 3, 0, 0, 1), kRight, -45.0f, 800},
      {"side", stereo(p, q, 3, 1, 3, -1), kSide, -45.0f, 2400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.channel << " delay " << c.delay << " at " << c.level_dbfs);
    Scene scene(c.played);
    testing::LogCapture capture;
    // The level is an argument of its own, so a window with the same gain can be presented as loud
    // or quiet to choose which channels are tried.
    EXPECT_TRUE(scene.leak.check_frame(scene.window(c.mix, 0.3f, c.delay), c.level_dbfs, scene.clock));
    const log::Record record = capture.once("[FIX] playback rejected on microphone input");
    EXPECT_EQ(record.target, "tarlumen_pitch::playback");
    EXPECT_EQ(record.field("channel"), c.channel);
    EXPECT_EQ(record.field("found"), "0");
    EXPECT_EQ(record.field("frames"), "1");
    // No band gain has been learned when the first frame is rejected, so all twelve are still
    // zero.
    EXPECT_EQ(record.field("leak_db"), "[0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]");
    ASSERT_TRUE(scene.leak.last_leak().has_value());
    EXPECT_EQ(scene.leak.last_leak()->position, scene.clock);
    EXPECT_EQ(scene.leak.last_leak()->level_dbfs, c.level_dbfs);
    EXPECT_EQ(scene.leak.rejections(), 1u);
  }
}

TEST(PlaybackLeak, CorrelationFindsTheDelay) {
  // Noise in the music makes the true alignment the only strong one.
  Scene scene(stereo(pad(), noise(kFrames, 0.2f, 3), 1, 1, 1, 1));
  float energy = 0.0f;
  // prepare_mic() has to run first: it fills mic() with the window decimated from 2048 to 256
  // values and sets the energy that correlate() takes.
  ASSERT_TRUE(scene.leak.prepare_mic(scene.window(kMid, 0.5f, 1600), energy));
  EXPECT_EQ(scene.leak.mic().size(), 256u);
  const playback::Correlation c =
      playback::correlate(scene.leak.mic(), energy, scene.leak.ring(0).window(), -20.0f, false);
  EXPECT_EQ(c.verdict, playback::Verdict::Strong);
  // The lag counts from the oldest value in the ring. No delay would give 1244; 1600 frames are
  // 200 values, so the match starts at 1044.
  EXPECT_EQ(c.lag, 1500u - 256u - 1600u / 8u);
  EXPECT_GT(c.score, 0.999f);
}

TEST(PlaybackLeak, SilentOrMissingReferenceKeepsTheFrameAndLearnsNothing) {
  for (bool silent_music : {true, false}) {
    SCOPED_TRACE(silent_music ? "silent reference" : "no reference");
    // Silence fills the rings with zeros, while an empty vector leaves them as constructed; both
    // must behave alike.
    Scene scene(silent_music ? std::vector<float>(2 * kFrames, 0.0f) : std::vector<float>{});
    const std::vector<float> voice = signals::voice(220.0, kWindow, {.amplitude = 0.005});
    testing::LogCapture capture;
    for (int i = 0; i < 3; ++i) {
      EXPECT_FALSE(scene.leak.check_frame(voice, -50.0f, scene.clock));
      // The kept frame is offered for learning as well, so both calls that might update the gains
      // are tried.
      scene.leak.learn_quiet_frame(voice, -50.0f, scene.clock);
    }
    for (std::uint16_t count : scene.leak.gain_count()) EXPECT_EQ(count, 0u);
    EXPECT_EQ(scene.leak.rejections(), 0u);
    EXPECT_TRUE(capture.records().empty());
  }
}

// mic = gain × copy + independent noise whose power puts the squared correlation near 0.8.
std::vector<float> partial_copy(const Scene& scene, float gain) {
  const std::vector<float> copy = scene.window(kMid, gain, 1600);
  const double rms = std::sqrt(std::pow(10.0, level_dbfs(copy) / 10.0));
  // Uniform noise within ±A has an RMS of A / sqrt(3), so this amplitude gives half the RMS of the
  // copy and a quarter of its power. The squared correlation is then 1 / (1 + 0.25) = 0.8.
  const std::vector<float> extra = noise(kWindow, static_cast<float>(rms * 0.5 * std::sqrt(3.0)), 9);
  return scene.window(kMid, gain, 1600, extra);
}

TEST(PlaybackLeak, QuietInputUsesTheLowerThreshold) {
  struct Case {
    float gain;
    float level_dbfs;
    bool rejected;
    const char* why;
  };
  // With the noise added, a gain of 0.05 puts the mic at about 0.0025 * 1.25 = 0.3 % of the
  // reference energy, and 0.5 puts it at about 31 %, either side of the 1 % limit.
  const Case cases[] = {
      {0.05f, -45.0f, true, "mic energy under 1 % of the segment and level below -38"},
      {0.05f, -30.0f, false, "loud level: the 0.97 threshold applies"},
      {0.5f, -45.0f, false, "mic energy above 1 % of the segment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Mono music has equal channels and so a silent side ring, which leaves the mid channel to
    // decide the correlation.
    Scene scene(signals::music(kFrames, 48000, false));
    const std::vector<float> w = partial_copy(scene, c.gain);
    float energy = 0.0f;
    ASSERT_TRUE(scene.leak.prepare_mic(w, energy));
    const auto corr = playback::correlate(scene.leak.mic(), energy, scene.leak.ring(0).window(), -20.0f, false);
    // Scores are squared correlations: 0.6724 is 0.82 squared and 0.9409 is 0.97 squared. The
    // window must lie between them, or the cases would not tell the two thresholds apart.
    ASSERT_GT(corr.score, 0.6724f);
    ASSERT_LT(corr.score, 0.9409f);
    EXPECT_EQ(scene.leak.check_frame(w, c.level_dbfs, scene.clock), c.rejected);
  }
}

TEST(PlaybackLeak, WeakCorrelationRightAfterAStrongLeakIsRejected) {
  struct Case {
    std::uint64_t age;  // samples since the strong rejection
    float level_dbfs;
    bool rejected;
    const char* why;
  };
  // The strong leak is recorded at -45 dBFS and at scene.clock, so levels and ages here are
  // relative to those. Each limit, 3 dB and kWindow samples, has a case on both sides.
  const Case cases[] = {
      {480, -45.0f, true, "within one window, same level"},
      {2048, -42.1f, true, "exactly one window old, 2.9 dB louder"},
      {2049, -45.0f, false, "more than one window old: spectral test alone"},
      {480, -41.0f, false, "more than 3 dB louder than the leak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Scene scene(signals::music(kFrames, 48000, false));
    // 499 strong rejections, so that the frame under test is the 500th and gets logged.
    const std::vector<float> strong = scene.window(kMid, 0.05f, 1600);
    for (int i = 0; i < 499; ++i) ASSERT_TRUE(scene.leak.check_frame(strong, -45.0f, scene.clock));
    // Score about 0.5: half the power is unrelated noise.
    const std::vector<float> copy = scene.window(kMid, 0.05f, 1600);
    const double rms = std::sqrt(std::pow(10.0, level_dbfs(copy) / 10.0));
    // Noise of the same power as the copy gives 1 / (1 + 1) = 0.5, under even the quiet threshold
    // of 0.6724, so the correlation alone cannot reject this frame.
    const std::vector<float> w = scene.window(kMid, 0.05f, 1600, noise(kWindow, static_cast<float>(rms * std::sqrt(3.0)), 4));
    // Started after the 499 strong frames, the capture does not hold the record of the very first
    // rejection, and once() can expect a single one.
    testing::LogCapture capture;
    EXPECT_EQ(scene.leak.check_frame(w, c.level_dbfs, scene.clock + c.age), c.rejected);
    if (c.rejected) {
      const log::Record record = capture.once("[FIX] playback rejected on microphone input");
      EXPECT_TRUE(record.field("found") == "1" || record.field("found") == "2") << record.field("found");
      EXPECT_EQ(scene.leak.last_leak()->position, scene.clock) << "only a strong leak moves last_leak";
    }
  }
}

TEST(PlaybackLeak, RejectionIsLoggedAtTheFirstAndEveryFiveHundredth) {
  Scene scene(signals::music(kFrames));
  const std::vector<float> w = scene.window(kMid, 0.3f, 8);
  testing::LogCapture capture;
  // Going one past 1000 shows that the log follows multiples of 500 in the total count; counting
  // 500 onward from the first would log 501 and 1001 instead.
  for (int i = 0; i < 1001; ++i) ASSERT_TRUE(scene.leak.check_frame(w, -20.0f, scene.clock));
  const auto records = capture.with_message("[FIX] playback rejected on microphone input");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].field("frames"), "1");
  EXPECT_EQ(records[1].field("frames"), "500");
  EXPECT_EQ(records[2].field("frames"), "1000");
  EXPECT_EQ(records[0].level, log::Level::Debug);
  EXPECT_EQ(scene.leak.rejections(), 1001u);
}

// Runs one spectral step on a quiet exact copy of the mono music (a known mic/reference ratio).
struct SpectrumStep {
  // Both channels get the same sum, so mid, left and right are equal and the expected power ratio
  // can be worked out by hand.
  Scene scene{stereo(noise(kFrames, 0.3f, 3), pad(), 1, 0.2f, 1, 0.2f)};  // energy in every band
  bool step(float gain, float up, float down) {
    float energy = 0.0f;
    EXPECT_TRUE(scene.leak.prepare_mic(scene.window(kMid, gain, 1600), energy));
    // The score is given and the lag is the true one, 1044 for a delay of 1600 frames, so the
    // outcome does not depend on correlate(). `up` and `down` limit how many dB a gain may move in
    // one update.
    return scene.leak.check_spectrum(0.5f, 1500 - 256 - 200, up, down);
  }
};

TEST(PlaybackSpectrum, FirstUpdateTakesTheMeasuredGainThenStepsAreLimited) {
  struct Case {
    float second_gain_db;  // change of the mic/reference ratio on the second update
    float up, down;
    float expected_move_db;
  };
  // The expected move is the change clipped to the range from -down to up: -10 dB with a down step
  // of 0.5 moves by -0.5, and +10 dB with an up step of 0.02 moves by 0.02.
  const Case cases[] = {
      {-10.0f, 0.02f, 0.5f, -0.5f},
      {-10.0f, 0.1f, 0.1f, -0.1f},
      {10.0f, 0.02f, 0.5f, 0.02f},
      {10.0f, 0.1f, 0.1f, 0.1f},
      {0.0f, 0.02f, 0.5f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.second_gain_db << " dB with steps " << c.up << "/" << c.down);
    SpectrumStep s;
    EXPECT_FALSE(s.step(0.01f, c.up, c.down));
    // mic power / (left + right power) = 0.01² / 2.
    const float first = static_cast<float>(10.0 * std::log10(0.0001 / 2.0));
    // Taken as a copy, because the next step changes the detector's gains. With equal channels the
    // left and right power add up to twice the mid power, so each band should start near -43 dB.
    std::array<float, 12> before = s.scene.leak.gain_db();
    for (std::size_t b = 0; b < 12; ++b) {
      ASSERT_EQ(s.scene.leak.gain_count()[b], 1u) << b;
      EXPECT_NEAR(before[b], first, 0.3f) << "band " << b << " takes its first measurement whole";
    }
    // Dividing by 20 turns dB into an amplitude factor. Even +10 dB only raises the gain to about
    // 0.032, or 0.1 % in power, so the mic stays under the 1 % limit and the update still takes
    // place.
    EXPECT_FALSE(s.step(0.01f * std::pow(10.0f, c.second_gain_db / 20.0f), c.up, c.down));
    for (std::size_t b = 0; b < 12; ++b) {
      EXPECT_EQ(s.scene.leak.gain_count()[b], 2u);
      EXPECT_NEAR(s.scene.leak.gain_db()[b] - before[b], c.expected_move_db, 0.3f * std::abs(c.expected_move_db) + 0.05f) << b;
      EXPECT_LE(std::abs(s.scene.leak.gain_db()[b] - before[b]), std::max(c.up, c.down) + 1e-5f);
    }
  }
}

TEST(PlaybackSpectrum, CalibratedAfterTenUpdatesThenRecognisesTheLeak) {
  SpectrumStep s;
  testing::LogCapture capture;
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(s.step(0.01f, 0.1f, 0.1f)) << "not calibrated yet, update " << i + 1;
  EXPECT_EQ(capture.count("[FIX] playback leak level measured"), 0u);
  EXPECT_FALSE(s.step(0.01f, 0.1f, 0.1f)) << "the test runs before the tenth update";
  const auto measured = capture.with_message("[FIX] playback leak level measured");
  ASSERT_EQ(measured.size(), 12u);
  EXPECT_EQ(measured[0].field("band"), "0");
  EXPECT_EQ(measured[0].target, "tarlumen_pitch::playback");
  EXPECT_TRUE(s.step(0.01f, 0.1f, 0.1f)) << "the same leak is now explained by the learned gains";
  EXPECT_EQ(capture.count("[FIX] playback leak level measured"), 12u) << "logged once per band";
  // A gain of 0.07 is 0.49 % in power, still quiet enough to be tested, so it is the mismatch with
  // the learned gains that keeps the frame.
  EXPECT_FALSE(s.step(0.07f, 0.1f, 0.1f)) << "17 dB above the learned leak level";
}

TEST(PlaybackSpectrum, LoudMicrophoneOrNoScoreIsNeverLeak) {
  SpectrumStep s;
  // 0.2 squared is 4 % of the reference power, so the step ends without learning, although the
  // signal is an exact copy.
  EXPECT_FALSE(s.step(0.2f, 0.1f, 0.1f)) << "mic above 1 % of the reference";
  for (std::uint16_t count : s.scene.leak.gain_count()) EXPECT_EQ(count, 0u);
  float energy = 0.0f;
  ASSERT_TRUE(s.scene.leak.prepare_mic(s.scene.window(kMid, 0.01f, 1600), energy));
  EXPECT_FALSE(s.scene.leak.check_spectrum(0.0f, 0, 0.1f, 0.1f));
  // Here the lag is the true one and the mic is quiet, which leaves the low score as the only
  // reason not to learn.
  EXPECT_FALSE(s.scene.leak.check_spectrum(0.05f, 1044, 0.1f, 0.1f));
  for (std::uint16_t count : s.scene.leak.gain_count()) EXPECT_EQ(count, 0u) << "no learning below a score of 0.09";
}

// A quiet voice over the music is as quiet as leakage and no correlation explains it: its band
// spectrum has partials of its own, so it may lower the learned gains but never raise them or
// set them first.
TEST(PlaybackSpectrum, GainsRiseOnlyWhileTheSpectrumFollowsTheReference) {
  SpectrumStep s;
  const std::vector<float> sung = signals::voice(220.0, kWindow, {.vibrato_cents = 30, .amplitude = 0.01});
  const std::size_t lag = 1500 - 256 - 200;
  // A gain of 0 takes the music out of the microphone window while the rings still hold it. The
  // score of 0.5 is passed in all the same, so only the shape of the spectrum can hold the gains
  // back.
  const auto voice_step = [&] {
    float energy = 0.0f;
    EXPECT_TRUE(s.scene.leak.prepare_mic(s.scene.window(kMid, 0.0f, 1600, sung), energy));
    return s.scene.leak.check_spectrum(0.5f, lag, 0.1f, 0.1f);
  };

  EXPECT_FALSE(voice_step());
  for (std::uint16_t count : s.scene.leak.gain_count()) EXPECT_EQ(count, 0u) << "a voice sets no first gain";

  EXPECT_FALSE(s.step(0.01f, 0.1f, 0.1f));
  for (std::uint16_t count : s.scene.leak.gain_count()) ASSERT_EQ(count, 1u) << "the leak itself does";
  const std::array<float, 12> learned = s.scene.leak.gain_db();
  // Twenty steps of up to 0.1 dB could lift a gain by 2 dB, far beyond the tolerance below, so a
  // slow upward drift would show.
  for (int i = 0; i < 20; ++i) voice_step();
  for (std::size_t b = 0; b < 12; ++b) EXPECT_LE(s.scene.leak.gain_db()[b], learned[b] + 1e-6f) << "band " << b;

  // The shape measure itself: an exact copy follows the reference, the voice does not.
  playback::BandAnalyser bands;
  // Fills `bins` with the power of each bin and returns the summed band energies, the total that
  // the shape measure takes beside the bins.
  const auto spectrum = [&](std::span<const float> block, playback::BinPowers& bins) {
    double total = 0.0;
    for (float e : bands.band_energies(block, bins)) total += e;
    return total;
  };
  playback::BinPowers ref{}, right{}, copy{}, voice{};
  // Left and right are analysed apart at the same lag and added as powers, matching the left +
  // right sum that the gains are measured against.
  double ref_total = spectrum(s.scene.leak.ring(2).window().subspan(lag, 256), ref);
  ref_total += spectrum(s.scene.leak.ring(3).window().subspan(lag, 256), right);
  for (std::size_t k = 0; k < ref.size(); ++k) ref[k] += right[k];
  float energy = 0.0f;
  ASSERT_TRUE(s.scene.leak.prepare_mic(s.scene.window(kMid, 0.01f, 1600), energy));
  // mic() is refilled by every prepare_mic() call, so the copy has to be analysed before the voice
  // is prepared.
  const double copy_total = spectrum(s.scene.leak.mic(), copy);
  ASSERT_TRUE(s.scene.leak.prepare_mic(s.scene.window(kMid, 0.0f, 1600, sung), energy));
  const double voice_total = spectrum(s.scene.leak.mic(), voice);
  EXPECT_GT(playback::spectrum_shape_correlation(copy, copy_total, ref, ref_total), 0.99);
  EXPECT_LT(playback::spectrum_shape_correlation(voice, voice_total, ref, ref_total), playback::kMinShapeCorrelation);
  // A reference without power has no shape to follow; the result must be exactly 0, and a NaN from
  // dividing by the zero total would fail here.
  EXPECT_EQ(playback::spectrum_shape_correlation(copy, copy_total, playback::BinPowers{}, 0.0), 0.0)
      << "a flat (silent) reference";
}

}  // namespace
}  // namespace tarlumen::pitch
