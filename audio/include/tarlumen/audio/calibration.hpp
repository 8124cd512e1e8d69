// Calibration maths: the round-trip latency from a clap test (click times paired with the
// onsets heard back) and the noise gate from levels measured in silence. Pure; never logs.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace tarlumen::audio {

struct LatencyEstimate {
  double offset_ms = 0;     // median onset - click, rounded to 5 ms, within -300 .. 300
  double spread_ms = 0;     // median absolute deviation of the offsets, not rounded
  std::uint64_t matched = 0;  // clicks paired with an onset
  friend bool operator==(const LatencyEstimate&, const LatencyEstimate&) = default;
};

struct LatencyError {
  enum class Kind : std::uint8_t { TooFewBeats = 0, TooIrregular = 1 };
  Kind kind = Kind::TooFewBeats;
  std::uint64_t found = 0;   // TooFewBeats
  std::uint64_t needed = 0;  // TooFewBeats, always 8
  double spread_ms = 0;      // TooIrregular

  // "only 7 of 8 beats were matched", "taps are too irregular: spread 40 ms"
  std::string message() const;
  friend bool operator==(const LatencyError&, const LatencyError&) = default;
};

inline constexpr double latency_window_early_s = -0.1;
inline constexpr double latency_window_late_s = 0.4;
inline constexpr std::uint64_t latency_min_pairs = 8;
inline constexpr double latency_max_spread_s = 0.04;
inline constexpr double latency_step_ms = 5;
inline constexpr double latency_limit_ms = 300;

// Pairs each click (in order) with the nearest free onset within -0.1 .. +0.4 s, then takes
// the median offset and its median absolute deviation. Both lists on one clock, in seconds.
std::expected<LatencyEstimate, LatencyError> analyze_latency(std::span<const double> click_times,
                                                             std::span<const double> onset_times);

// 95th percentile of the silent levels plus 6 dB, within -70 .. -30 dBFS; -50 without data.
float noise_gate_threshold(std::span<const float> levels_dbfs);

}  // namespace tarlumen::audio
