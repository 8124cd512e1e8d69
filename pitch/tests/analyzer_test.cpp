// Analyzer frame flow (timing, gate, threshold, smoothing delay, realign), the smoother's
// sequences, no allocation per frame, and leak rejection end to end on speaker-like music.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "signals.hpp"
#include "tarlumen/pitch/analyzer.hpp"
#include "tarlumen/pitch/level.hpp"
#include "tarlumen/testing/alloc_counter.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::pitch {
namespace {

// Feeds synthetic signals through an Analyzer and checks the frames that come out. make builds the
// analyzer around a detector, and run streams samples into it in blocks; the analyzer keeps its
// state between run calls, so several calls continue one stream. The numbers assume 48 kHz, a
// window of 2048 samples and, unless a test sets it, a hop of 480. The leak tests also push the
// stereo reference, each time before the microphone block it belongs to.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Aborts when the detector cannot be created, because a gtest ASSERT cannot be used in a function
// that returns a value.
Analyzer make(AnalyzerConfig config = {}, DetectorAlgorithm algorithm = DetectorAlgorithm::Mpm) {
  auto d = detector::create(algorithm, DetectorConfig{});
  if (!d) std::abort();
  return Analyzer(std::move(*d), config);
}

// The last block may be shorter than the others. Only frames produced by this call are returned,
// so a test that feeds one stream in several calls has to join the results itself.
std::vector<PitchFrame> run(Analyzer& analyzer, std::span<const float> input, std::size_t block = 480) {
  std::vector<PitchFrame> frames;
  for (std::size_t i = 0; i < input.size(); i += block) {
    analyzer.process(input.subspan(i, std::min(block, input.size() - i)),
                     [&](const PitchFrame& f) { frames.push_back(f); });
  }
  return frames;
}

// Feeds 2047 samples, then one, then a hop, to pin the exact sample that completes a window.
// Without smoothing that sample gives a frame; with smoothing the frame appears one hop later but
// keeps its own time, 1024 / 48000 s, and not that of the newer window.
TEST(Analyzer, FirstFrameAfterOneWindowAtTheWindowCentre) {
  const std::vector<float> tone = signals::voice(220.0, 2048 + 480);
  for (bool smoothing : {false, true}) {
    SCOPED_TRACE(smoothing ? "smoothing" : "no smoothing");
    Analyzer analyzer = make({.smoothing = smoothing});
    std::vector<PitchFrame> frames = run(analyzer, std::span(tone).first(2047), 2047);
    EXPECT_TRUE(frames.empty());
    const auto more = run(analyzer, std::span(tone).subspan(2047, 1), 1);
    frames.insert(frames.end(), more.begin(), more.end());
    ASSERT_EQ(frames.size(), smoothing ? 0u : 1u) << "after exactly 2048 samples";
    const auto later = run(analyzer, std::span(tone).subspan(2048), 480);
    frames.insert(frames.end(), later.begin(), later.end());
    ASSERT_EQ(frames.size(), smoothing ? 1u : 2u) << "one hop later";
    EXPECT_DOUBLE_EQ(frames[0].time_s, 1024.0 / 48000.0);
    ASSERT_TRUE(frames[0].hz.has_value());
    EXPECT_NEAR(*frames[0].hz, 220.0f, 0.5f);
    if (!smoothing) {
      EXPECT_DOUBLE_EQ(frames[1].time_s, (1024.0 + 480.0) / 48000.0);
    }
  }
}

TEST(Analyzer, GateThresholdAndSilence) {
  const std::vector<float> voice = signals::voice(300.0, 2048, {.vibrato_cents = 30});
  // The frame level is later compared exactly with this value, so the analyzer must compute the
  // same float from the same 2048 samples.
  const float level = level_dbfs(voice);
  struct Case {
    const char* why;
    std::vector<float> input;
    AnalyzerConfig config;
    bool voiced;
    bool keeps_clarity;
    float level_dbfs;
  };
  // The level is negative, so nextafter toward 0 raises the gate by a single float step; together
  // with the first case this shows that only levels strictly below the gate are cut. The silent
  // case puts the gate under the -200 dB floor, so the missing pitch there does not come from the
  // gate. A gated frame reports clarity 0, while one that fails the confidence threshold keeps its
  // measured clarity.
  const Case cases[] = {
      {"level exactly at the gate is not gated", voice, {.noise_gate_dbfs = level, .smoothing = false}, true, true, level},
      {"just above the level is gated", voice,
       {.noise_gate_dbfs = std::nextafter(level, 0.0f), .smoothing = false}, false, false, level},
      {"silence", std::vector<float>(2048, 0.0f), {.noise_gate_dbfs = -300.0f, .smoothing = false}, false, false, -200.0f},
      {"clarity below the threshold keeps its clarity", voice,
       {.confidence_threshold = 1.0f, .smoothing = false}, false, true, level},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Analyzer analyzer = make(c.config);
    const auto frames = run(analyzer, c.input, 2048);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].hz.has_value(), c.voiced);
    EXPECT_EQ(frames[0].level_dbfs, c.level_dbfs);
    if (c.keeps_clarity) {
      EXPECT_GT(frames[0].clarity, 0.5f);
    } else {
      EXPECT_EQ(frames[0].clarity, 0.0f);
    }
  }
}

TEST(Analyzer, SettersClampIgnoreNonFiniteAndLog) {
  Analyzer analyzer = make();
  testing::LogCapture capture;
  struct Case {
    float value;
    float stored;
    bool logged;
  };
  // The rows build on each other: NaN and infinity must leave the 0.45 stored by the third row.
  // Infinity is ignored, not clamped to 1, and an ignored value writes no record.
  const Case cases[] = {{1.7f, 1.0f, true}, {-0.2f, 0.0f, true}, {0.45f, 0.45f, true}, {kNaN, 0.45f, false},
                        {std::numeric_limits<float>::infinity(), 0.45f, false}};
  for (const Case& c : cases) {
    capture.clear();
    analyzer.set_confidence_threshold(c.value);
    EXPECT_EQ(analyzer.confidence_threshold(), c.stored) << c.value;
    EXPECT_EQ(capture.count("analyzer confidence threshold changed"), c.logged ? 1u : 0u) << c.value;
  }
  capture.clear();
  analyzer.set_noise_gate(kNaN);
  EXPECT_EQ(analyzer.noise_gate_dbfs(), -50.0f);
  analyzer.set_noise_gate(-42.5f);
  EXPECT_EQ(analyzer.noise_gate_dbfs(), -42.5f);
  const log::Record record = capture.once("analyzer noise gate changed");
  EXPECT_EQ(record.target, "tarlumen_pitch::analyzer");
  EXPECT_EQ(record.field("noise_gate_dbfs"), "-42.5");
}

// Asking for an earlier clock leaves the clock alone but still empties the buffer and the
// smoother, so the next window starts at the current clock and its centre is clock + 1024. A later
// clock is taken exactly as given.
TEST(Analyzer, RealignNeverMovesTheClockBackButRestartsTheWindow) {
  const std::vector<float> tone = signals::voice(250.0, 48000 / 10);
  Analyzer analyzer = make();
  run(analyzer, tone);
  const std::uint64_t clock = analyzer.clock();
  analyzer.realign(clock - 1000);
  EXPECT_EQ(analyzer.clock(), clock);
  // Empty buffer and smoother: a full window, then one more hop before the first frame.
  EXPECT_TRUE(run(analyzer, std::span(tone).first(2048), 2048).empty());
  const auto frames = run(analyzer, std::span(tone).subspan(2048, 480), 480);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_DOUBLE_EQ(frames[0].time_s, static_cast<double>(clock + 1024) / 48000.0);

  analyzer.realign(analyzer.clock() + 48000);
  // The clock has advanced by the 2048 + 480 samples fed since the first realign, and then by the
  // jump of 48000.
  EXPECT_EQ(analyzer.clock(), clock + 2048 + 480 + 48000);
}

TEST(Analyzer, HopIsClampedIntoOneToWindow) {
  struct Case {
    std::uint64_t hop;
    std::uint64_t stored;
    std::size_t samples;
    std::size_t frames;
  };
  // The expected count is 1 + (samples - 2048) / hop with the stored hop: 1 + 9 / 1 = 10, 1 + 4096
  // / 2048 = 3 and 1 + 1920 / 480 = 5. The blocks of 1000 samples line up with neither hop nor
  // window, so the count must not depend on how the input is cut.
  const Case cases[] = {{0, 1, 2048 + 9, 10}, {5000, 2048, 3 * 2048, 3}, {480, 480, 2048 + 4 * 480, 5}};
  const std::vector<float> tone = signals::sine(200.0, 3 * 2048);
  for (const Case& c : cases) {
    Analyzer analyzer = make({.hop = c.hop, .smoothing = false});
    EXPECT_EQ(analyzer.hop(), c.stored);
    EXPECT_EQ(run(analyzer, std::span(tone).first(c.samples), 1000).size(), c.frames) << c.hop;
  }
}

TEST(Analyzer, VoiceTrackThroughBothDetectors) {
  // 0.5 s at 196 Hz, then 0.5 s at 262 Hz, with vibrato: every voiced frame is near its note.
  std::vector<float> input = signals::voice(196.0, 24000, {.vibrato_cents = 20});
  const std::vector<float> second = signals::voice(261.63, 24000, {.vibrato_cents = 20});
  input.insert(input.end(), second.begin(), second.end());
  for (auto algorithm : {DetectorAlgorithm::Mpm, DetectorAlgorithm::Yin}) {
    Analyzer analyzer = make({}, algorithm);
    const auto frames = run(analyzer, input);
    std::size_t voiced = 0;
    for (const PitchFrame& f : frames) {
      if (!f.hz) continue;
      // Counted before the skip below, so frames across the step still have to be voiced, though
      // their pitch is not checked. A window reaches 1024 samples, 21.3 ms, to either side of its
      // centre, which the 30 ms margin covers.
      ++voiced;
      const double expected = f.time_s < 0.5 ? 196.0 : 261.63;
      if (std::abs(f.time_s - 0.5) < 0.03) continue;  // windows across the step
      EXPECT_LE(std::abs(signals::cents(*f.hz, expected)), 25.0) << f.time_s;
    }
    // At most two frames of the whole track may be unvoiced, the step included.
    EXPECT_GE(voiced, frames.size() - 2) << algorithm_name(algorithm);
  }
}

// One smoother step: the input and the output expected from that same call. The output lags by one
// push, so out belongs to the push before; midi does not matter when voiced is false.
struct Push {
  bool voiced;
  float midi;
  std::optional<float> out;
};

// A held voice that fades out in 15 ms (and in over 20 ms), between stretches of quiet room
// noise, as the game configures the analyzer: every voiced frame lies within the voice and
// on its pitch. A window that the voice fills only in part used to come out a harmonic too
// high at the end (which the trail folds to a fall of five semitones) or an octave off at the
// start (which the smoother then kept for three frames).
TEST(Analyzer, AFadingHeldVoiceGivesNoFramesOffItsPitch) {
  constexpr double kRate = 48000.0;
  const signals::VoiceShape shape{.vibrato_cents = 30, .jitter = 0.002, .amplitude = 0.5};
  for (const double hz : {207.7, 261.6, 277.2}) {
    SCOPED_TRACE(hz);
    // The fixed seed makes the noise, and so the result, repeatable. Its level lies 10 dB under
    // the -50 dBFS gate set below, so the stretches without voice should be cut by the gate.
    std::mt19937 rng(5);
    std::normal_distribution<float> room(0.0f, 0.001f);  // -60 dBFS
    std::vector<float> input(static_cast<std::size_t>(0.2 * kRate));
    const std::size_t start = input.size();
    std::vector<float> voice = signals::voice(hz, static_cast<std::size_t>(0.6 * kRate), shape);
    const std::size_t fade_in = static_cast<std::size_t>(0.02 * kRate);
    const std::size_t fade_out = static_cast<std::size_t>(0.015 * kRate);
    for (std::size_t i = 0; i < fade_in; ++i) voice[i] *= static_cast<float>(i) / static_cast<float>(fade_in);
    // Scales the last 720 samples from 719 / 720 down to exactly 0, so the voice ends without a
    // click.
    for (std::size_t i = 0; i < fade_out; ++i) {
      voice[voice.size() - fade_out + i] *= static_cast<float>(fade_out - 1 - i) / static_cast<float>(fade_out);
    }
    input.insert(input.end(), voice.begin(), voice.end());
    const std::size_t end = input.size();
    input.resize(end + static_cast<std::size_t>(0.25 * kRate), 0.0f);
    // The noise is added last and over the whole input, so it also runs under the voice and
    // through both fades.
    for (float& s : input) s += room(rng);

    Analyzer analyzer = make({.hop = 480, .noise_gate_dbfs = -50.0f, .confidence_threshold = 0.6f, .smoothing = true});
    // Semitone scale with 440 Hz at 69: 261.6 Hz gives 60. The tolerance of 0.7 leaves room for
    // the 30 cents of vibrato, but not for a jump to a harmonic or an octave.
    const float midi = 12.0f * std::log2(static_cast<float>(hz) / 440.0f) + 69.0f;
    int voiced = 0;
    for (const PitchFrame& f : run(analyzer, input)) {
      if (!f.hz) continue;
      ++voiced;
      EXPECT_NEAR(12.0f * std::log2(*f.hz / 440.0f) + 69.0f, midi, 0.7f) << "at " << f.time_s;
      // The voice sounds within the frame's centre hop (5 ms either side of its time).
      EXPECT_GE(f.time_s, static_cast<double>(start) / kRate - 0.005);
      EXPECT_LE(f.time_s, static_cast<double>(end) / kRate + 0.005);
    }
    // 0.6 s of voice at a 10 ms hop is about 60 frames, which leaves about five for the two fades.
    // Without this bound the test would also pass if nearly all frames were unvoiced.
    EXPECT_GE(voiced, 55) << "the held part stays voiced";
  }
}

TEST(PitchSmoother, Sequences) {
  constexpr std::optional<float> none;
  struct Case {
    const char* why;
    std::vector<Push> pushes;
  };
  // Each output is the median around the previous push, after folding. In the second case the
  // first two jumps to 69 enter as 57 and the third enters as 69; that push still returns 57, the
  // median of 57, 57, 69 around the second jump, and the next returns 69 from 57, 69, 69. An
  // unvoiced centre gives no output even when both neighbours are voiced.
  const Case cases[] = {
      {"a single octave jump is folded and never output",
       {{true, 57, none}, {true, 57, 57}, {true, 57, 57}, {true, 69.2f, 57}, {true, 57, 57}, {true, 57, 57}}},
      {"three octave jumps: folded, folded, accepted",
       {{true, 57, none}, {true, 57, 57}, {true, 57, 57}, {true, 69, 57}, {true, 69, 57}, {true, 69, 57},
        {true, 69, 69}, {true, 69, 69}}},
      {"an outlier among voiced frames is replaced by the median",
       {{true, 60, none}, {true, 60, 60}, {true, 63, 60}, {true, 60, 60}, {true, 60, 60}}},
      {"a lone voiced frame between unvoiced ones is output unchanged",
       {{false, 0, none}, {true, 64.3f, none}, {false, 0, 64.3f}, {false, 0, none}}},
      {"one unvoiced frame keeps the reference: the jump is folded",
       {{true, 60, none}, {true, 60, 60}, {false, 0, 60}, {true, 72, none}, {true, 60, 60}}},
      {"two unvoiced frames drop the reference: the new register is taken",
       {{true, 60, none}, {true, 60, 60}, {false, 0, 60}, {false, 0, none}, {true, 72, none}, {true, 72, 72}}},
      {"a non-finite value counts as unvoiced",
       {{true, 60, none}, {true, kNaN, 60}, {true, 60, none}, {true, 60, 60}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PitchSmoother smoother;
    for (std::size_t i = 0; i < c.pushes.size(); ++i) {
      const Push& p = c.pushes[i];
      const std::optional<float> got = smoother.push(p.voiced, p.midi);
      // Stops the test when only one side has a value, since the comparison below reads both.
      ASSERT_EQ(got.has_value(), p.out.has_value()) << "push " << i;
      if (got) {
        EXPECT_NEAR(*got, *p.out, 1e-5f) << "push " << i;
      }
    }
  }
}

// history()[2] is the newest entry. With the reference at 57, the first 69.2 is stored an octave
// lower as 57.2; the third in a row is stored unchanged and also replaces the reference.
TEST(PitchSmoother, FoldedValueEntersTheHistoryAndTheThirdJumpBecomesTheReference) {
  PitchSmoother smoother;
  for (int i = 0; i < 3; ++i) smoother.push(true, 57.0f);
  smoother.push(true, 69.2f);
  ASSERT_TRUE(smoother.history()[2].has_value());
  EXPECT_NEAR(*smoother.history()[2], 57.2f, 1e-5f);
  smoother.push(true, 69.2f);
  smoother.push(true, 69.2f);
  EXPECT_NEAR(*smoother.history()[2], 69.2f, 1e-5f);
  EXPECT_NEAR(*smoother.reference(), 69.2f, 1e-5f);
}

TEST(Analyzer, ProcessAllocatesNothing) {
  const std::vector<float> voice = signals::voice(233.0, 48000 / 2, {.vibrato_cents = 30, .jitter = 0.002});
  const std::vector<float> music = signals::music(48000 / 2);
  std::vector<float> leaked = signals::leak(music, 0.5, 600);
  // Music and voice are both scaled to 2 %, so these blocks are quiet against the reference, as
  // the leak search and the spectrum check expect. The unscaled voice blocks in the loop below
  // take the loud path.
  for (std::size_t i = 0; i < leaked.size(); ++i) leaked[i] = leaked[i] * 0.02f + voice[i] * 0.02f;

  Analyzer analyzer = make();
  std::size_t frames = 0;
  // Warm-up outside the count: the first rejection writes its debug record.
  analyzer.push_reference(std::span(music).first(2 * 4800), 4800, 48000);
  analyzer.process(std::span(leaked).first(4800), [&](const PitchFrame&) { ++frames; });
  // Counting starts only after the signals, the analyzer and the warm-up are done, because all of
  // these may allocate.
  tarlumen::testing::CountAllocations count;
  for (std::size_t i = 4800; i + 480 <= leaked.size(); i += 480) {
    analyzer.push_reference(std::span(music).subspan(2 * i, 2 * 480), 480, 48000);
    analyzer.process(std::span(leaked).subspan(i, 480), [&](const PitchFrame&) { ++frames; });
    analyzer.process(std::span(voice).subspan(i, 480), [&](const PitchFrame&) { ++frames; });
  }
  EXPECT_EQ(count.allocations(), 0u);
  // Shows that frames were really analysed: 40 rounds with two blocks of one hop each give about
  // 80 frames. A count of zero allocations would mean little if no frame came out.
  EXPECT_GT(frames, 50u);
}

TEST(Detector, DetectAllocatesNothing) {
  const std::vector<float> voice = signals::voice(233.0, 4096, {.vibrato_cents = 30});
  for (auto algorithm : {DetectorAlgorithm::Mpm, DetectorAlgorithm::Yin}) {
    auto d = detector::create(algorithm, DetectorConfig{});
    ASSERT_TRUE(d.has_value());
    tarlumen::testing::CountAllocations count;
    // Starts at 0, 480, 960, 1440 and 1920, so each detector runs five times on overlapping
    // windows; each call must also find a pitch, so the path up to the result is covered.
    for (std::size_t i = 0; i + 2048 <= voice.size(); i += 480) EXPECT_TRUE((*d)->detect(std::span(voice).subspan(i, 2048)));
    EXPECT_EQ(count.allocations(), 0u) << algorithm_name(algorithm);
  }
}

// The microphone hears the speakers at -6 dB, 10 ms late; with and without a voice on top
// (about 10 dB above the leaked music, as a singer close to the microphone).
struct LeakRun {
  std::size_t confident = 0;  // frames the detector found confident (before leak rejection)
  std::size_t voiced = 0;
  std::size_t correct = 0;    // voiced frames within 50 cents of the voice
};

// seconds_x10 is the length in tenths of a second: 10 gives 48000 samples. Smoothing is off so
// that each frame counts by its own verdict. Without the reference the rings stay empty and no
// frame can be rejected as a leak, which gives the baseline for the other runs.
LeakRun run_leak(bool with_voice, bool with_reference, std::size_t seconds_x10) {
  const std::size_t n = 4800 * seconds_x10;
  const std::vector<float> music = signals::music(n);
  std::vector<float> mic = signals::leak(music, 0.5, 480);
  const std::vector<float> voice = signals::voice(350.0, n, {.vibrato_cents = 25, .jitter = 0.002, .amplitude = 0.5});
  if (with_voice) {
    for (std::size_t i = 0; i < n; ++i) mic[i] += voice[i];
  }
  Analyzer analyzer = make({.smoothing = false});
  LeakRun result;
  for (std::size_t i = 0; i + 480 <= n; i += 480) {
    // The reference goes in before the microphone block of the same time. The leak is 480 samples
    // late, so its source is already in the rings when the block is analysed.
    if (with_reference) analyzer.push_reference(std::span(music).subspan(2 * i, 2 * 480), 480, 48000);
    analyzer.process(std::span(mic).subspan(i, 480), [&](const PitchFrame& f) {
      if (f.clarity >= 0.6f || f.hz) ++result.confident;
      if (!f.hz) return;
      ++result.voiced;
      if (std::abs(signals::cents(*f.hz, 350.0)) < 50.0) ++result.correct;
    });
  }
  return result;
}

TEST(AnalyzerLeak, SpeakerMusicWithoutVoiceIsRejectedAndAVoiceOverItIsKept) {
  const LeakRun unchecked = run_leak(false, false, 10);
  // The baseline has to hold first: if the music did not read as pitch on its own, the low count
  // in the next run would prove nothing about rejection.
  ASSERT_GT(unchecked.voiced, 40u) << "without the reference the music itself reads as pitch";
  const LeakRun music_only = run_leak(false, true, 10);
  EXPECT_LE(music_only.voiced, 2u) << "leaked music is rejected";
  const LeakRun sung = run_leak(true, true, 10);
  // One second gives 96 windows at this hop, so 90 leaves room for only a few lost frames.
  EXPECT_GE(sung.voiced, 90u) << "a voice over the same music is kept";
  EXPECT_GE(sung.correct, sung.voiced - 2) << "and reads as the voice";
}

// A quiet singer (a laptop microphone at arm's length) while the song plays on headphones or is
// not heard by the microphone: the music reference runs, the microphone holds only the voice. The
// spectral leak check must not learn the voice as leaked music and start rejecting it.
TEST(AnalyzerLeak, QuietVoiceOverUnrelatedMusicStaysVoiced) {
  constexpr std::size_t kSeconds = 12;
  const std::size_t n = 48000 * kSeconds;
  const std::vector<float> music = signals::music(n);
  std::vector<float> mic = signals::voice(220.0, n, {.vibrato_cents = 30, .jitter = 0.002, .amplitude = 1.0});
  // Scales the voice to -50 dBFS whatever its own level: a voice at -6 dBFS would get 10^(-44 /
  // 20), about 0.0063. The gate is lowered to -70 below so that it does not cut the voice itself.
  const float gain = std::pow(10.0f, (-50.0f - level_dbfs(mic)) / 20.0f);
  for (float& v : mic) v *= gain;
  Analyzer analyzer = make({.noise_gate_dbfs = -70.0f, .smoothing = false});
  std::size_t late = 0;
  std::size_t late_voiced = 0;
  for (std::size_t i = 0; i + 480 <= n; i += 480) {
    analyzer.push_reference(std::span(music).subspan(2 * i, 2 * 480), 480, 48000);
    analyzer.process(std::span(mic).subspan(i, 480), [&](const PitchFrame& f) {
      // Only frames from 5 s on are judged, after the band gains have had hundreds of frames in
      // which they could have climbed to the voice. A check on the first frames alone would miss
      // such a slow drift.
      if (f.time_s < 5.0) return;
      ++late;
      if (f.hz && std::abs(signals::cents(*f.hz, 220.0)) < 50.0) ++late_voiced;
    });
  }
  // About 700 frames lie between 5 s and 12 s. The bound keeps the 98 % check below from passing
  // on an empty or very short count.
  ASSERT_GT(late, 600u);
  EXPECT_GE(late_voiced, late * 98 / 100) << "voiced " << late_voiced << " of " << late << " frames after 5 s";
}

}  // namespace
}  // namespace tarlumen::pitch
