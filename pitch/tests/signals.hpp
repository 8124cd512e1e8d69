// Synthetic test signals: sines, voice-like tones (harmonics shaped by vowel formants, vibrato,
// jitter) and a stereo "speaker" mix of a chord pad with drums. Shared by the tests and the
// benchmarks; deterministic (fixed seeds).
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace tarlumen::pitch::signals {

inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

inline std::vector<float> sine(double hz, std::size_t n, double rate = 48000.0, double amplitude = 0.5,
                               double phase = 0.0) {
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = static_cast<float>(amplitude * std::sin(kTwoPi * hz * static_cast<double>(i) / rate + phase));
  }
  return out;
}

struct VoiceShape {
  double vibrato_cents = 0.0;  // peak deviation
  double vibrato_hz = 5.5;
  double jitter = 0.0;         // relative period jitter (0.005 = 0.5 %), smoothed random walk
  int vowel = 0;               // 0 "a", 1 "i", 2 "u"
  double amplitude = 0.3;
};

// Amplitude of a harmonic at `hz` under three formant resonances of a vowel.
inline double formant_gain(double hz, int vowel) {
  static constexpr double kFormants[3][3] = {{800, 1200, 2500}, {300, 2300, 3000}, {350, 800, 2400}};
  static constexpr double kWidths[3] = {90, 110, 160};
  double gain = 0.0;
  for (int f = 0; f < 3; ++f) {
    const double d = (hz - kFormants[vowel][f]) / kWidths[f];
    gain += (f == 0 ? 1.0 : 0.5) / (1.0 + d * d);
  }
  return gain + 0.02;  // a floor so that no harmonic vanishes entirely
}

// Frequency of the voice at sample i (what the detector should report near that time).
inline double voice_hz(double hz, const VoiceShape& shape, double t) {
  return hz * std::exp2(shape.vibrato_cents / 1200.0 * std::sin(kTwoPi * shape.vibrato_hz * t));
}

inline std::vector<float> voice(double hz, std::size_t n, const VoiceShape& shape = {}, double rate = 48000.0,
                                std::uint32_t seed = 1) {
  std::vector<float> out(n);
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  double phase = 0.0;
  double jitter = 0.0;
  const int harmonics = static_cast<int>(std::min(40.0, 0.45 * rate / hz));
  std::vector<double> gains(static_cast<std::size_t>(harmonics));
  double norm = 0.0;
  for (int k = 1; k <= harmonics; ++k) {
    gains[static_cast<std::size_t>(k - 1)] = formant_gain(hz * k, shape.vowel) / std::sqrt(static_cast<double>(k));
    norm += gains[static_cast<std::size_t>(k - 1)];
  }
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    jitter = 0.995 * jitter + 0.1 * shape.jitter * noise(rng);
    const double f = voice_hz(hz, shape, t) * (1.0 + jitter);
    phase += kTwoPi * f / rate;
    double v = 0.0;
    for (int k = 1; k <= harmonics; ++k) v += gains[static_cast<std::size_t>(k - 1)] * std::sin(k * phase);
    out[i] = static_cast<float>(shape.amplitude * v / norm);
  }
  return out;
}

// Stereo "speaker" output: a lead melody in the centre (what a detector would take for a singer),
// a three-note chord pad panned apart (side content), a kick and a hi-hat. Interleaved left/right.
inline std::vector<float> music(std::size_t frames, double rate = 48000.0, bool stereo = true,
                                std::uint32_t seed = 7) {
  std::vector<float> out(2 * frames);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> white(-1.0, 1.0);
  static constexpr double kChord[3] = {196.0, 246.94, 293.66};  // G major
  static constexpr double kPan[3] = {0.2, 0.5, 0.8};
  static constexpr double kMelody[4] = {392.0, 440.0, 493.88, 440.0};  // a quarter second each
  const double beat = 0.5;  // seconds
  double lead_phase = 0.0;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    double l = 0.0;
    double r = 0.0;
    for (int v = 0; v < 3; ++v) {
      double s = 0.0;
      for (int k = 1; k <= 6; ++k) s += std::sin(kTwoPi * kChord[v] * k * t) / k;  // soft saw
      s *= 0.08 * (1.0 + 0.3 * std::sin(kTwoPi * 0.7 * t + v));
      const double pan = stereo ? kPan[v] : 0.5;
      l += s * (1.0 - pan);
      r += s * pan;
    }
    lead_phase += kTwoPi * kMelody[static_cast<std::size_t>(t * 4.0) % 4] / rate;
    double lead = 0.0;
    for (int k = 1; k <= 8; ++k) lead += std::sin(k * lead_phase) * (k == 1 ? 1.0 : 0.5 / k);
    l += 0.12 * lead;
    r += 0.12 * lead;
    const double in_beat = std::fmod(t, beat);
    const double kick = 0.5 * std::exp(-in_beat * 25.0) * std::sin(kTwoPi * (50.0 + 80.0 * std::exp(-in_beat * 40.0)) * in_beat);
    const double hat_t = std::fmod(t + beat / 2, beat);
    const double hat = 0.15 * std::exp(-hat_t * 120.0) * white(rng);
    l += kick + hat * (stereo ? 0.7 : 1.0);
    r += kick + hat;
    out[2 * i] = static_cast<float>(0.6 * l);  // about -22 dBFS in all
    out[2 * i + 1] = static_cast<float>(0.6 * r);
  }
  return out;
}

// Mono mix of interleaved stereo frames, scaled by `gain`, delayed by `delay` frames.
inline std::vector<float> leak(const std::vector<float>& stereo, double gain, std::size_t delay) {
  const std::size_t frames = stereo.size() / 2;
  std::vector<float> out(frames, 0.0f);
  for (std::size_t i = delay; i < frames; ++i) {
    out[i] = static_cast<float>(gain * 0.5 * (stereo[2 * (i - delay)] + stereo[2 * (i - delay) + 1]));
  }
  return out;
}

inline double cents(double hz, double expected) { return 1200.0 * std::log2(hz / expected); }

}  // namespace tarlumen::pitch::signals
