// Resampler: frame counts, time alignment, signal fidelity, pass-through and errors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "tarlumen/audio/resample.hpp"

namespace tarlumen::audio {
namespace {

// For parameters that create accepts; refusals are tested on create directly, where the error can
// be read.
Resampler make(std::uint32_t in, std::uint32_t out, std::uint16_t ch) {
  auto r = Resampler::create(in, out, ch);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message());
  return std::move(*r);
}

// Sample i is taken at i / rate seconds with phase 0 at frame 0, so the same formula at another
// rate gives the ideal resampled signal.
std::vector<float> sine(std::size_t frames, double hz, double rate, float amp) {
  std::vector<float> v(frames);
  for (std::size_t i = 0; i < frames; ++i) v[i] = amp * static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / rate));
  return v;
}

TEST(Resampler, ShortInputStaysPendingAndFlushCompletesExactTotal) {
  Resampler r = make(44100, 48000, 2);
  EXPECT_EQ(r.output_delay(), 0u);
  // 2000 floats are 1000 stereo frames; the counters below count frames, not samples.
  std::vector<float> in(2000, 0.25f), out;
  ASSERT_TRUE(r.process(in, out));
  EXPECT_TRUE(out.empty());  // less than one 1024-frame chunk
  ASSERT_TRUE(r.flush(out));
  // 1000 * 48000 / 44100 is 1088.4, and the part frame is rounded up so that no input time is
  // lost.
  EXPECT_EQ(out.size(), 2u * 1089);  // ceil(1000 * 48000 / 44100)
  EXPECT_EQ(r.frames_in(), 1000u);
  EXPECT_EQ(r.frames_out(), 1089u);
}

TEST(Resampler, ImpulseKeepsItsPositionAndTotalIsExact) {
  for (std::uint16_t ch : {1, 2}) {
    Resampler r = make(44100, 48000, ch);
    std::vector<float> in(44100u * ch, 0.0f), out;
    // The impulse sits at frame 22050, or 0.5 s, in each channel, so it must come out at frame
    // 24000.
    for (std::uint16_t c = 0; c < ch; ++c) in[22050u * ch + c] = 1.0f;
    // Uneven blocks: the wrapper's chunking must not depend on the caller's block size.
    std::size_t pos = 0;
    // These blocks add up to 42864 frames, and the last 1236 go in after the loop. The impulse
    // falls inside the 40000-frame block.
    for (std::size_t block : {7u, 1500u, 1024u, 333u, 40000u}) {
      const std::size_t n = std::min(block * ch, in.size() - pos);
      ASSERT_TRUE(r.process(std::span<const float>(in).subspan(pos, n), out));
      pos += n;
    }
    ASSERT_TRUE(r.process(std::span<const float>(in).subspan(pos), out));
    ASSERT_TRUE(r.flush(out));
    ASSERT_EQ(out.size(), 48000u * ch);
    std::size_t peak = 0;
    // Scans the first channel only; the strict comparison keeps the earliest of equal peaks.
    for (std::size_t i = 0; i < out.size() / ch; ++i) {
      if (std::abs(out[i * ch]) > std::abs(out[peak * ch])) peak = i;
    }
    EXPECT_EQ(peak, 24000u) << "channels " << ch;
    if (ch == 2) {
      // Exact equality holds because both channels carry the same input and must go through the
      // same arithmetic.
      EXPECT_EQ(out[peak * 2], out[peak * 2 + 1]);
    }
  }
}

TEST(Resampler, SineKeepsFrequencyAndLevel) {
  Resampler r = make(44100, 48000, 1);
  const std::vector<float> in = sine(44100, 1000.0, 44100.0, 0.5f);
  std::vector<float> out;
  ASSERT_TRUE(r.process(in, out));
  ASSERT_TRUE(r.flush(out));
  ASSERT_EQ(out.size(), 48000u);
  // Compare the middle against an ideal 1 kHz sine at 48 kHz (the output is time-aligned).
  double err = 0, sig = 0;
  // Leaves out 0.1 s at each end, where the sine starts and stops abruptly and the filter cannot
  // match an endless sine.
  for (std::size_t i = 4800; i < 43200; ++i) {
    const double ideal = 0.5 * std::sin(2 * std::numbers::pi * 1000.0 * i / 48000.0);
    err += (out[i] - ideal) * (out[i] - ideal);
    sig += ideal * ideal;
  }
  // 60 dB means an error power below one millionth of the signal's. The check also covers
  // alignment: a shift of one output frame is 0.13 rad at 1 kHz and would leave only about 18 dB.
  EXPECT_GT(10 * std::log10(sig / err), 60.0);  // SNR in dB
}

TEST(Resampler, EqualRatesPassThroughWithNonFiniteCleaned) {
  Resampler r = make(48000, 48000, 2);
  EXPECT_TRUE(r.pass_through());
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> in = {0.5f, std::numeric_limits<float>::quiet_NaN(), -inf, 0.25f};
  std::vector<float> out = {9.0f};
  ASSERT_TRUE(r.process(in, out));
  // The 9.0 that was already in the output stays: process appends and does not clear. NaN and
  // infinity become 0, while finite samples pass unchanged.
  EXPECT_EQ(out, (std::vector<float>{9.0f, 0.5f, 0.0f, 0.0f, 0.25f}));
  ASSERT_TRUE(r.flush(out));
  // Nothing is held back at equal rates, so flush adds no samples to the five.
  EXPECT_EQ(out.size(), 5u);
  EXPECT_EQ(r.output_delay(), 0u);
}

TEST(Resampler, NonFiniteInputIsSilenceOnTheConverterPath) {
  Resampler r = make(44100, 48000, 1);
  // 3000 frames are more than two chunks of 1024, so the NaNs go through both process and flush. A
  // single one reaching the filter would spread to neighbouring output samples.
  std::vector<float> in(3000, std::numeric_limits<float>::quiet_NaN()), out;
  ASSERT_TRUE(r.process(in, out));
  ASSERT_TRUE(r.flush(out));
  for (float s : out) ASSERT_EQ(s, 0.0f);
}

TEST(Resampler, RefusesBadParameters) {
  struct Case {
    std::uint32_t in, out;
    std::uint16_t ch;
    const char* text;
  };
  for (const Case& c : {Case{0, 48000, 2, "invalid parameter: sample rate must be positive"},
                        Case{44100, 0, 2, "invalid parameter: sample rate must be positive"},
                        Case{44100, 48000, 0, "invalid parameter: channel count must be positive"}}) {
    auto r = Resampler::create(c.in, c.out, c.ch);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), c.text);
  }
  for (std::uint32_t out_rate : {48000u, 44100u}) {  // converter and pass-through
    Resampler r = make(44100, out_rate, 2);
    std::vector<float> out;
    // Three samples are one and a half stereo frames. The whole call is refused, not just the odd
    // sample, so the stream position stays where it was.
    auto res = r.process(std::vector<float>(3, 0.0f), out);
    ASSERT_FALSE(res.has_value());
    EXPECT_EQ(res.error().message(), "invalid parameter: input is not a whole number of frames");
    EXPECT_EQ(r.frames_in(), 0u);  // nothing consumed
  }
}

TEST(Resampler, ResetStartsANewStream) {
  Resampler r = make(48000, 44100, 1);
  const std::vector<float> in = sine(5000, 440.0, 48000.0, 0.8f);
  std::vector<float> first, second, noise(777, 0.3f);
  ASSERT_TRUE(r.process(in, first));
  ASSERT_TRUE(r.flush(first));
  // After this the converter has taken in 777 frames of another signal, which would come ahead of
  // the next input without the reset.
  ASSERT_TRUE(r.process(noise, second));  // leave state behind
  r.reset();
  // process appends, so any output from the noise has to go before the comparison.
  second.clear();
  EXPECT_EQ(r.frames_in(), 0u);
  ASSERT_TRUE(r.process(in, second));
  ASSERT_TRUE(r.flush(second));
  // Bit-exact equality: a reset converter must behave like a new one, with no trace of the earlier
  // stream.
  EXPECT_EQ(first, second);
}

TEST(ResampleClip, ConvertsToTargetRateAndCopiesSameRate) {
  AudioClip clip{std::vector<float>(44100 * 2 + 1, 0.1f), 44100, 2};  // a stray half frame is cut
  auto up = resample_clip(clip, 48000);
  ASSERT_TRUE(up.has_value());
  EXPECT_EQ(up->samples.size(), 48000u * 2);
  EXPECT_EQ(up->sample_rate, 48000u);
  EXPECT_EQ(up->channels, 2u);

  AudioClip same{{0.1f, 0.2f, 0.3f}, 48000, 1};
  auto copy = resample_clip(same, 48000);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->samples, same.samples);
  EXPECT_EQ(copy->sample_rate, 48000u);

  // Zero channels must come back as an error, as no frame count can be worked out by dividing by
  // 0.
  auto bad = resample_clip(AudioClip{{}, 44100, 0}, 48000);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind, AudioError::Kind::InvalidParam);
}

}  // namespace
}  // namespace tarlumen::audio
