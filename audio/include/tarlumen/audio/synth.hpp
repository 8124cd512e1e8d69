// The sounds the system makes itself, rendered as mono sample buffers on the calling thread
// (never inside the render callback): guide tones, the metronome click, click tracks, the
// guide-tone track of an exercise, the engine's three click clips, and the spacing rule for
// click times. Pure functions, apart from the diagnostic log lines of render_cues.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tarlumen/audio/rt/render.hpp"
#include "tarlumen/audio/shared.hpp"
#include "tarlumen/core/exercise.hpp"

namespace tarlumen::audio::synth {

// Longest duration or track length turned into samples, in seconds.
inline constexpr double max_length_s = 1800.0;

// ceil(rate * min(seconds, 1800)), saturating; 0 unless seconds is positive and finite.
std::uint64_t sample_count(double seconds, std::uint32_t sample_rate);

// A sine at 0.4 with a 5 ms linear attack, then a linear decay to the last sample.
std::vector<float> tone(float frequency_hz, float duration_s, std::uint32_t sample_rate);

// The 20 ms metronome click: 0.7 * exp(-t / 4 ms) * cos(2 pi 1500 t).
std::vector<float> click(std::uint32_t sample_rate);

// Clicks at the given times in a track of length_s (overlaps add up, then clamp to -1 .. 1).
AudioClip click_track(std::span<const double> times, double length_s, std::uint32_t sample_rate);

// The guide-tone track of an exercise: each tone with up to four partials below Nyquist and
// 10 ms fades, plus its clicks. Invalid tones are skipped with a warning.
AudioClip render_cues(const core::CueTrack& cues, std::uint32_t sample_rate);

// The engine's click clips at the output rate, by the indices of ClickClip.
ClipList click_clips(std::uint32_t sample_rate);

// Diagnostic form of a tone, e.g. "ToneEvent { start_s: 0.5, duration_s: 1, midi: 69 }".
std::string tone_debug_string(const core::ToneEvent& tone);

}  // namespace tarlumen::audio::synth

namespace tarlumen::audio {

// Click times at least 0.25 s apart, starting with start_s; times beyond 1800 s and before
// start_s + 0.25 are dropped. Empty when start_s is negative, infinite or not a number.
std::vector<double> spaced_click_times(double start_s, std::span<const double> times);

}  // namespace tarlumen::audio
