// Synth: tones, clicks, click tracks and exercise cue tracks as plain mono buffers.
// Tone and click maths run in 32-bit floats; the cue partials take their sines in 64-bit.
#include "tarlumen/audio/synth.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tarlumen/core/log.hpp"
#include "tarlumen/core/numeric.hpp"
#include "tarlumen/core/text.hpp"

namespace tarlumen::audio::synth {
namespace {

// Renders sounds as mono float buffers: single tones and clicks, click tracks and exercise cues.
// The two track renderers start from a silent buffer sized by sample_count, add their sounds at
// rounded frame positions and clamp once at the end, so overlaps sum first. click_clips bundles
// short sounds into a shared read-only list, and spaced_click_times prepares click times without
// rendering.
constexpr const char* target = "tarlumen_audio::synth";
constexpr float two_pi_f = 6.2831855f;
constexpr float click_omega = 9424.778f;  // 2 pi * 1500 Hz

void clamp_all(std::vector<float>& samples) {
  for (float& s : samples) s = std::clamp(s, -1.0f, 1.0f);
}

// Adds the click waveform at each valid time position; parts past the end are cut off.
void add_clicks(std::vector<float>& buffer, std::span<const double> times, std::uint32_t rate) {
  if (times.empty()) return;
  const std::vector<float> wave = click(rate);
  const double n = static_cast<double>(buffer.size());
  for (double t : times) {
    const double p = std::round(t * static_cast<double>(rate));
    // p is checked while still a double: with 0 <= p < n, the cast is in range and buffer.size() -
    // start cannot wrap below.
    if (!std::isfinite(p) || p < 0 || p >= n) continue;
    const std::size_t start = sat_cast<std::size_t>(p);
    const std::size_t len = std::min(wave.size(), buffer.size() - start);
    for (std::size_t k = 0; k < len; ++k) buffer[start + k] += wave[k];
  }
}

}  // namespace

std::uint64_t sample_count(double seconds, std::uint32_t sample_rate) {
  if (!(seconds > 0) || !std::isfinite(seconds)) return 0;
  // Rounds up, so any positive length gives at least one frame at a nonzero rate: 0.00001 s at
  // 48000 Hz is 0.48 and becomes 1.
  return sat_cast<std::uint64_t>(std::ceil(static_cast<double>(sample_rate) * std::min(seconds, max_length_s)));
}

std::vector<float> tone(float frequency_hz, float duration_s, std::uint32_t sample_rate) {
  if (!(duration_s > 0) || !std::isfinite(duration_s) || !std::isfinite(frequency_hz)) return {};
  const std::uint64_t n = sample_count(duration_s, sample_rate);
  if (n == 0) return {};
  const float rate = static_cast<float>(sample_rate);
  std::uint64_t attack = sat_cast<std::uint64_t>(0.005f * rate);
  // Between 1 and n frames, so fi / a never divides by zero. At 48000 Hz a 0.08 s tone has 3840
  // frames, 240 rising and 3600 falling.
  attack = std::clamp<std::uint64_t>(attack, 1, n);
  const std::uint64_t decay = attack == n ? 1 : n - attack;
  const float a = static_cast<float>(attack);
  const float d = static_cast<float>(decay);
  const float w = two_pi_f * frequency_hz;
  std::vector<float> out(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    const float fi = static_cast<float>(i);
    const float env = i < attack ? fi / a : 1.0f - (fi - a) / d;
    out[i] = std::sin(fi * w / rate) * 0.4f * env;
  }
  return out;
}

std::vector<float> click(std::uint32_t sample_rate) {
  if (sample_rate == 0) return {};
  const std::size_t k_len = sat_cast<std::size_t>(std::ceil(0.02 * static_cast<double>(sample_rate)));
  const float rate = static_cast<float>(sample_rate);
  std::vector<float> out(k_len);
  for (std::size_t k = 0; k < k_len; ++k) {
    const float t = static_cast<float>(k) / rate;
    // Starts at 0.7, falls by a factor e every 4 ms and is near 0.005 at the 20 ms end, so the cut
    // there is small.
    out[k] = 0.7f * std::exp(-t / 0.004f) * std::cos(click_omega * t);
  }
  return out;
}

AudioClip click_track(std::span<const double> times, double length_s, std::uint32_t sample_rate) {
  std::vector<float> buffer(sample_count(length_s, sample_rate), 0.0f);
  add_clicks(buffer, times, sample_rate);
  clamp_all(buffer);
  return AudioClip{std::move(buffer), sample_rate, 1};
}

std::string tone_debug_string(const core::ToneEvent& t) {
  return "ToneEvent { start_s: " + text::format_f64(t.start_s) + ", duration_s: " + text::format_f64(t.duration_s) +
         ", midi: " + text::format_f64(static_cast<double>(t.midi)) + " }";
}

AudioClip render_cues(const core::CueTrack& cues, std::uint32_t sample_rate) {
  const double rate = static_cast<double>(sample_rate);
  std::vector<float> buffer(sample_count(cues.length_s, sample_rate), 0.0f);
  const std::uint64_t n = buffer.size();
  const std::uint64_t fade0 = sat_cast<std::uint64_t>(0.01 * rate);
  const double nyquist = 0.5 * rate;
  // The four sum to 0.82, so one cue alone stays within -1..1; the clamp matters when sounds
  // overlap.
  constexpr float amplitudes[4] = {0.44f, 0.19f, 0.12f, 0.07f};

  for (const core::ToneEvent& t : cues.tones) {
    const double p = std::round(t.start_s * rate);
    if (!std::isfinite(p) || p < 0) {
      log::warn(target, "[FIX] invalid exercise cue start",
                {{"tone", tone_debug_string(t)}, {"sample_rate", sample_rate}});
      continue;
    }
    // MIDI 69 gives 440 Hz and 81 gives 880. fd below widens this rounded float, so the limits and
    // the phase use the same value that is logged.
    const float f = static_cast<float>(440.0 * std::exp2((static_cast<double>(t.midi) - 69.0) / 12.0));
    const std::uint64_t m = sample_count(t.duration_s, sample_rate);
    const double fd = static_cast<double>(f);
    if (m == 0 || p >= static_cast<double>(n) || !(fd > 0) || !(fd < nyquist)) {
      log::warn(target, "[FIX] skipped invalid exercise cue",
                {{"tone", tone_debug_string(t)}, {"sample_rate", sample_rate}, {"hz", f}});
      continue;
    }
    // Only partials strictly below half the sample rate are kept, to avoid aliasing: 7040 Hz at
    // 48000 Hz keeps three, as 21120 < 24000 but 28160 is not.
    int harmonics = 1;
    if (2 * fd < nyquist) {
      harmonics = 2;
      if (3 * fd < nyquist) {
        harmonics = 3;
        if (4 * fd < nyquist) harmonics = 4;
      }
    }
    // At most half the cue, rounded up, so a short cue still gets both ramps: m = 5 allows 3. The
    // result is at least 1, which makes it a valid divisor.
    const std::uint64_t fade = fade0 == 0 ? 1 : std::min(fade0, m - m / 2);
    const double fade_d = static_cast<double>(fade);
    const double md = static_cast<double>(m);
    const double phi = fd * (2.0 * std::numbers::pi) / rate;
    const std::uint64_t start = sat_cast<std::uint64_t>(p);
    const std::uint64_t end = std::min(m, n - start);
    for (std::uint64_t j = 0; j < end; ++j) {
      const double jd = static_cast<double>(j);
      const double x = jd * phi;
      float v = 0.0f;
      for (int h = 0; h < harmonics; ++h) {
        v += amplitudes[h] * static_cast<float>(std::sin(static_cast<double>(h + 1) * x));
      }
      // The smallest of rise, fall and 1: with a 480-frame fade, frame 0 gives 0, frame 240 gives
      // 0.5 and the last frame, m - 1, gives 1/480.
      const double env = std::min({jd / fade_d, (md - jd) / fade_d, 1.0});
      buffer[start + j] += static_cast<float>(env) * v;
    }
    log::debug(target, "[FIX] rendered exercise cue",
               {{"tone", tone_debug_string(t)}, {"sample_rate", sample_rate}, {"hz", f}, {"harmonics", harmonics}});
  }
  add_clicks(buffer, cues.clicks, sample_rate);
  clamp_all(buffer);
  return AudioClip{std::move(buffer), sample_rate, 1};
}

ClipList click_clips(std::uint32_t sample_rate) {
  std::vector<std::vector<float>> clips(click_clip_count);
  clips[clip_index(ClickClip::Tone880)] = tone(880.0f, 0.08f, sample_rate);
  clips[clip_index(ClickClip::Tone1320)] = tone(1320.0f, 0.12f, sample_rate);
  clips[clip_index(ClickClip::Click)] = click(sample_rate);
  return std::make_shared<const std::vector<std::vector<float>>>(std::move(clips));
}

}  // namespace tarlumen::audio::synth

namespace tarlumen::audio {

std::vector<double> spaced_click_times(double start_s, std::span<const double> times) {
  if (start_s < 0 || !std::isfinite(start_s)) return {};
  std::vector<double> kept;
  for (double t : times) {
    if (std::isfinite(t) && t <= synth::max_length_s) kept.push_back(t);
  }
  // The loop below compares with the last accepted time only, which needs ascending input.
  std::sort(kept.begin(), kept.end());
  std::vector<double> out{start_s};
  for (double t : kept) {
    // From start 1.0 and times 1.1, 1.25, 1.4, 1.5 the result is 1.0, 1.25, 1.5; times before the
    // start and duplicates drop out too.
    if (t >= out.back() + 0.25) out.push_back(t);
  }
  return out;
}

}  // namespace tarlumen::audio
