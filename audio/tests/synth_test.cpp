// Synth: sample counts and envelopes of tones, the click, click tracks, cue tracks with their
// partials, fades and warnings, the engine's click clips and the click spacing rule.
#include "tarlumen/audio/synth.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::audio {
namespace {

// Checks the generators by exact sample counts, by recomputing samples from closed formulas and,
// for cues, by the log records they write. cue() builds the tracks that the SynthCues tests
// render. A LogCapture is created before the render whose records it has to collect. The
// table-driven tests run their rows in one loop, with SCOPED_TRACE naming the row that failed.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(SynthTone, SampleCountsAndEnvelope) {
  const auto t = synth::tone(440.0f, 0.08f, 48000);
  ASSERT_EQ(t.size(), 3840u);
  // 240 rising samples, then 3600 falling: the envelope is |sample| / |sin| / 0.4
  auto env = [&](std::size_t i) {
    // Dividing by the bare sine leaves only the envelope, so env() works only where the sine is
    // well away from zero. Sample 0 would be 0 / 0 and is compared directly instead.
    const float s = std::sin(static_cast<float>(i) * (6.2831855f * 440.0f) / 48000.0f);
    return t[i] / s / 0.4f;
  };
  EXPECT_EQ(t[0], 0.0f);
  EXPECT_NEAR(env(1), 1.0f / 240.0f, 1e-5f);
  EXPECT_NEAR(env(239), 239.0f / 240.0f, 1e-4f);
  EXPECT_NEAR(env(240), 1.0f, 1e-5f);  // amplitude 0.4 at the end of the attack
  // The fall runs from sample 240, so the last one has fallen 3839 - 240 = 3599 of 3600 steps and
  // keeps 1/3600 of the level.
  EXPECT_NEAR(env(3839), 1.0f - 3599.0f / 3600.0f, 1e-4f);
}

TEST(SynthTone, EmptyOrShortTones) {
  struct Case {
    float hz, seconds;
    std::size_t samples;
  };
  const float finf = std::numeric_limits<float>::infinity();
  const float fnan = std::numeric_limits<float>::quiet_NaN();
  // A zero, negative or non-finite length, or a non-finite pitch, gives an empty tone. The last
  // row is the ordinary case: 0.12 s * 48000 = 5760 samples.
  for (const Case& k : {Case{440, 0, 0}, Case{440, -1, 0}, Case{440, finf, 0}, Case{440, fnan, 0},
                        Case{finf, 1, 0}, Case{fnan, 1, 0}, Case{1320, 0.12f, 5760}}) {
    SCOPED_TRACE(::testing::Message() << k.hz << " Hz " << k.seconds << " s");
    EXPECT_EQ(synth::tone(k.hz, k.seconds, 48000).size(), k.samples);
  }
  // Shorter than the 5 ms attack: A = n, D = 1, it only rises.
  const auto two = synth::tone(1000.0f, 2.0f / 48000.0f, 48000);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], 0.0f);
  // With only two samples the attack is two steps long, so sample 1 stands at 1/2 of the 0.4
  // amplitude.
  EXPECT_FLOAT_EQ(two[1], std::sin(6.2831855f * 1000.0f / 48000.0f) * 0.4f * 0.5f);
  EXPECT_TRUE(synth::tone(440, 1, 0).empty());
}

TEST(SynthLengths, SampleCountRule) {
  struct Case {
    double seconds;
    std::uint32_t rate;
    std::uint64_t n;
  };
  // Lengths are capped at 1800 s, so 3600 s gives the same count as 1800 s. The 1e-9 s row is
  // 0.000048 of a sample and still yields one, while zero, negative and non-finite lengths yield
  // none.
  for (const Case& k : {Case{3600, 48000, 1800ull * 48000}, Case{1800, 48000, 86'400'000}, Case{0.5, 44100, 22050},
                        Case{1e-9, 48000, 1}, Case{0, 48000, 0}, Case{-2, 48000, 0}, Case{inf, 48000, 0},
                        Case{nan, 48000, 0}}) {
    SCOPED_TRACE(k.seconds);
    EXPECT_EQ(synth::sample_count(k.seconds, k.rate), k.n);
  }
}

TEST(SynthClick, Waveform) {
  const auto c = synth::click(48000);
  // 960 samples at 48000 and 882 at 44100 are both 20 ms: the click's length is fixed in time, not
  // in samples.
  ASSERT_EQ(c.size(), 960u);
  // At time 0 both the decay and the cosine are 1, so the click starts at its full 0.7 without an
  // attack.
  EXPECT_FLOAT_EQ(c[0], 0.7f);
  const float t = 100.0f / 48000.0f;
  EXPECT_FLOAT_EQ(c[100], 0.7f * std::exp(-t / 0.004f) * std::cos(9424.778f * t));
  EXPECT_EQ(synth::click(44100).size(), 882u);
  EXPECT_TRUE(synth::click(0).empty());
}

TEST(SynthClickTrack, PlacementCutAndClamp) {
  const double n_minus_10 = (48000.0 - 10.0) / 48000.0;
  // The times are deliberately unsorted, with a duplicate at 0.25 s (sample 12000), three invalid
  // values and 5.0, which lies past the one-second end.
  const double times[] = {n_minus_10, 0.25, 0.25, -1, nan, inf, 5.0};
  const AudioClip clip = synth::click_track(times, 1.0, 48000);
  ASSERT_EQ(clip.samples.size(), 48000u);
  EXPECT_EQ(clip.channels, 1);
  EXPECT_EQ(clip.sample_rate, 48000u);
  const auto c = synth::click(48000);
  // a click at n - 10 keeps only its first 10 samples
  for (std::size_t k = 0; k < 10; ++k) EXPECT_FLOAT_EQ(clip.samples[47990 + k], c[k]);
  // two clicks at one time add to 1.4 and are clamped
  EXPECT_EQ(clip.samples[12000], 1.0f);
  // Sample 500 of the click has decayed to about -0.04, so here the doubled value is a plain sum
  // that the clamp leaves alone.
  EXPECT_FLOAT_EQ(clip.samples[12000 + 500], std::clamp(2 * c[500], -1.0f, 1.0f));
  EXPECT_EQ(clip.samples[0], 0.0f);  // -1, NaN and infinity are skipped
  EXPECT_TRUE(synth::click_track(times, nan, 48000).samples.empty());
}

// The length is given separately from the tones, so a test can place a tone past the end of its
// track or give the track no length.
core::CueTrack cue(std::vector<core::ToneEvent> tones, double length, std::vector<double> clicks = {}) {
  core::CueTrack t;
  t.tones = std::move(tones);
  t.clicks = std::move(clicks);
  t.length_s = length;
  return t;
}

TEST(SynthCues, PartialsBelowNyquist) {
  struct Case {
    float midi;
    std::uint32_t rate;
    std::string harmonics;
    const char* why;
  };
  // midi for 7000 Hz: 69 + 12 log2(7000 / 440)
  const float midi_7000 = static_cast<float>(69.0 + 12.0 * std::log2(7000.0 / 440.0));
  // Inverts f = 440 * 2^((midi - 69) / 12); 3000 Hz comes out at about 102.23, so the pitch need
  // not be a whole note.
  const float midi_3000 = static_cast<float>(69.0 + 12.0 * std::log2(3000.0 / 440.0));
  const Case cases[] = {
      {69, 48000, "4", "A4 at 48 kHz: all four partials"},
      {midi_7000, 16000, "1", "7000 Hz at 16 kHz: the fundamental only"},
      {midi_3000, 16000, "2", "3000 Hz at 16 kHz: 6000 < 8000 but 9000 is not"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    tarlumen::testing::LogCapture capture;
    const AudioClip clip = synth::render_cues(cue({{0.0, 0.1, k.midi}}, 0.2), k.rate);
    const auto rec = capture.once("[FIX] rendered exercise cue");
    EXPECT_EQ(rec.level, log::Level::Debug);
    EXPECT_EQ(rec.target, "tarlumen_audio::synth");
    EXPECT_EQ(rec.field("harmonics"), k.harmonics);
    EXPECT_EQ(rec.field("sample_rate"), std::to_string(k.rate));
    // Only the text up to the pitch is compared, because the fractional midi values have no short
    // fixed spelling.
    EXPECT_NE(rec.field("tone").find("ToneEvent { start_s: 0, duration_s: 0.1, midi: "), std::string::npos);
    // The clip's size follows the track's 0.2 s, not the tone's 0.1 s: 9600 samples at 48 kHz and
    // 3200 at 16 kHz.
    EXPECT_EQ(clip.samples.size(), static_cast<std::size_t>(0.2 * k.rate));
  }
}

TEST(SynthCues, FadesAndSampleValues) {
  // A4 for 0.1 s at 48 kHz: m = 4800, F = 480.
  const AudioClip clip = synth::render_cues(cue({{0.5, 0.1, 69}}, 1.0), 48000);
  const std::size_t p = 24000;
  // The tone at full level, j samples after its start. The phase counts from the tone's own start,
  // not the track's, and the four weights add to 0.82, so one tone cannot reach the clamp.
  auto v = [](std::size_t j) {
    const double x = static_cast<double>(j) * (440.0 * (2.0 * std::numbers::pi) / 48000.0);
    return 0.44f * static_cast<float>(std::sin(x)) + 0.19f * static_cast<float>(std::sin(2 * x)) +
           0.12f * static_cast<float>(std::sin(3 * x)) + 0.07f * static_cast<float>(std::sin(4 * x));
  };
  EXPECT_EQ(clip.samples[p], 0.0f);                                 // the first sample is 0
  EXPECT_NEAR(clip.samples[p + 100], v(100) * 100.0f / 480.0f, 1e-6f);  // fading in
  EXPECT_NEAR(clip.samples[p + 2000], v(2000), 1e-6f);              // full level
  // The fade-out gain is (m - j) / F, here (4800 - 4799) / 480, so the tone ends just above zero.
  EXPECT_NEAR(clip.samples[p + 4799], v(4799) / 480.0f, 1e-6f);     // the last is v / F
  EXPECT_EQ(clip.samples[p + 4800], 0.0f);
  EXPECT_EQ(clip.samples[p - 1], 0.0f);

  // A cue of 4 samples: F = min(480, 4 - 2) = 2.
  const AudioClip tiny = synth::render_cues(cue({{0.0, 4.0 / 48000.0, 69}}, 0.01), 48000);
  EXPECT_EQ(tiny.samples[0], 0.0f);
  // With F = 2 the gains of the four samples are 0, 1/2, 1 and 1/2.
  EXPECT_NEAR(tiny.samples[1], v(1) / 2.0f, 1e-7f);
  EXPECT_NEAR(tiny.samples[2], v(2), 1e-7f);
  EXPECT_NEAR(tiny.samples[3], v(3) / 2.0f, 1e-7f);
  EXPECT_EQ(tiny.samples[4], 0.0f);
}

TEST(SynthCues, InvalidCuesAreSkippedWithWarnings) {
  struct Case {
    core::ToneEvent tone;
    const char* message;
    const char* why;
  };
  // Half of the 16000 Hz rate used below. The 0.01 added in the table keeps the pitch above the
  // limit whatever the rounding to float does.
  const float midi_8000 = static_cast<float>(69.0 + 12.0 * std::log2(8000.0 / 440.0));
  const Case cases[] = {
      {{-1.0, 0.1, 69}, "[FIX] invalid exercise cue start", "starts at -1 s"},
      {{nan, 0.1, 69}, "[FIX] invalid exercise cue start", "start not a number"},
      {{0.1, 0.1, midi_8000 + 0.01f}, "[FIX] skipped invalid exercise cue", "at or above Nyquist"},
      {{0.1, 0.0, 69}, "[FIX] skipped invalid exercise cue", "no length"},
      {{0.1, inf, 69}, "[FIX] skipped invalid exercise cue", "infinite length"},
      {{5.0, 0.1, 69}, "[FIX] skipped invalid exercise cue", "starts past the end"},
      {{0.1, 0.1, static_cast<float>(nan)}, "[FIX] skipped invalid exercise cue", "pitch not a number"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    tarlumen::testing::LogCapture capture;
    const AudioClip clip = synth::render_cues(cue({k.tone}, 1.0), 16000);
    // A negative or NaN start has its own message; the other faults, including a valid start
    // beyond the track's end, share the second one.
    const auto rec = capture.once(k.message);
    EXPECT_EQ(rec.level, log::Level::Warn);
    EXPECT_EQ(rec.field("sample_rate"), "16000");
    EXPECT_EQ(capture.count("[FIX] rendered exercise cue"), 0u);
    // A skipped tone must leave nothing behind in the mix.
    for (float s : clip.samples) ASSERT_EQ(s, 0.0f);
  }
}

TEST(SynthCues, OverlapsAddClicksAreMixedAndTheResultIsClamped) {
  // Four loud unison tones add past 1 and are clamped; the click at 0.5 s is mixed in.
  const AudioClip clip =
      synth::render_cues(cue({{0, 0.2, 60}, {0, 0.2, 60}, {0, 0.2, 60}, {0, 0.2, 60}}, 1.0, {0.5}), 48000);
  float peak = 0;
  for (std::size_t i = 0; i < 9600; ++i) peak = std::max(peak, std::abs(clip.samples[i]));
  // Exact equality holds because clamping stores 1.0 itself.
  EXPECT_EQ(peak, 1.0f);
  // The tones end at sample 9600, so sample 24000 holds only the click's first value.
  EXPECT_FLOAT_EQ(clip.samples[24000], 0.7f);
  EXPECT_EQ(clip.channels, 1);
  // No length: an empty clip, and every tone starts past its end.
  tarlumen::testing::LogCapture capture;
  // The capture was created after the first render, so the count covers this call alone.
  EXPECT_TRUE(synth::render_cues(cue({{0, 0.2, 60}}, 0), 48000).samples.empty());
  EXPECT_EQ(capture.count("[FIX] skipped invalid exercise cue"), 1u);
}

TEST(SynthClips, EngineClickClipsByIndex) {
  const ClipList clips = synth::click_clips(48000);
  ASSERT_EQ(clips->size(), click_clip_count);
  // Compares whole sample vectors, so the clip must match a freshly generated tone bit for bit.
  EXPECT_EQ((*clips)[clip_index(ClickClip::Tone880)], synth::tone(880, 0.08f, 48000));
  EXPECT_EQ((*clips)[clip_index(ClickClip::Tone1320)].size(), 5760u);
  EXPECT_EQ((*clips)[clip_index(ClickClip::Click)], synth::click(48000));
}

TEST(SpacedClickTimes, Rule) {
  struct Case {
    double start;
    std::vector<double> times;
    std::vector<double> expected;
    const char* why;
  };
  // Times are taken in ascending order and measured from the last one kept. In the first row 0.6
  // and 0.7 are too close to 0.5, 0.9 is kept, and 1.0 then falls too close to 0.9 although it was
  // listed first. A gap of 0.25 is enough, as the -0 row shows.
  const Case cases[] = {
      {0.5, {0.6, 0.7, 1.0, 0.9, 2000, -1}, {0.5, 0.9}, "too close, beyond 1800 s, before the start"},
      {-1, {1, 2}, {}, "negative start"},
      {inf, {1, 2}, {}, "infinite start"},
      {nan, {1, 2}, {}, "start not a number"},
      {-0.0, {0.25, nan, 1800, 1800.1}, {-0.0, 0.25, 1800}, "-0 is a valid start; 1800 kept"},
      {2, {}, {2}, "no times: just the start"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    // -0.0 compares equal to 0.0, so the sign of a zero start is not distinguished here.
    EXPECT_EQ(spaced_click_times(k.start, k.times), k.expected);
  }
}

}  // namespace
}  // namespace tarlumen::audio
