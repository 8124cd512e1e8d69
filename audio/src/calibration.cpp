// Latency from clap-test onsets, and the noise gate from silent input levels.
#include "tarlumen/audio/calibration.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tarlumen/core/numeric.hpp"

namespace tarlumen::audio {
namespace {

// Median of a sorted, non-empty list: the middle value, or the mean of the two middle values.
double median_sorted(const std::vector<double>& v) {
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// std::strong_order gives NaN and -0 a fixed place. A plain < is not a valid ordering once a NaN
// is in the list, and std::sort would then be undefined.
void sort_total(std::vector<double>& v) {
  std::sort(v.begin(), v.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
}

}  // namespace

std::string LatencyError::message() const {
  if (kind == Kind::TooFewBeats) {
    return "only " + std::to_string(found) + " of " + std::to_string(needed) + " beats were matched";
  }
  // The largest double prints 309 digits with %.0f, so 512 bytes hold any spread.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.0f", spread_ms);
  return std::string("taps are too irregular: spread ") + buf + " ms";
}

// Matching is greedy: clicks are taken in the order given, and each claims the nearest onset still
// free inside the window. The median offset becomes the latency, and the median distance from it
// the spread.
std::expected<LatencyEstimate, LatencyError> analyze_latency(std::span<const double> click_times,
                                                             std::span<const double> onset_times) {
  std::vector<bool> taken(onset_times.size(), false);
  std::vector<double> offsets;
  for (double c : click_times) {
    std::size_t best = onset_times.size();
    double best_abs = 0;
    for (std::size_t i = 0; i < onset_times.size(); ++i) {
      if (taken[i]) continue;
      const double d = onset_times[i] - c;
      if (!(d >= latency_window_early_s && d <= latency_window_late_s)) continue;  // NaN never qualifies
      if (best == onset_times.size() || std::abs(d) < best_abs) {
        best = i;
        best_abs = std::abs(d);
      }
    }
    if (best == onset_times.size()) continue;
    // One onset counts for one click at most, so a single tap cannot fill two pairs.
    taken[best] = true;
    offsets.push_back(onset_times[best] - c);
  }
  const std::uint64_t n = offsets.size();
  if (n < latency_min_pairs) {
    return std::unexpected(LatencyError{LatencyError::Kind::TooFewBeats, n, latency_min_pairs, 0});
  }
  sort_total(offsets);
  const double m = median_sorted(offsets);
  std::vector<double> deviations;
  deviations.reserve(offsets.size());
  // A stray tap barely moves this spread: offsets 0.10, 0.11, 0.12, 0.13 and 0.40 have median 0.12
  // and sorted deviations 0, 0.01, 0.01, 0.02 and 0.28, so s is 0.01.
  for (double d : offsets) deviations.push_back(std::abs(d - m));
  sort_total(deviations);
  const double s = median_sorted(deviations);
  if (s > latency_max_spread_s) {
    return std::unexpected(LatencyError{LatencyError::Kind::TooIrregular, 0, 0, s * 1000.0});
  }
  double offset = std::round(m * 1000.0 / latency_step_ms) * latency_step_ms;
  // std::clamp would let a NaN through, so it becomes 0 first.
  offset = std::isnan(offset) ? 0.0 : std::clamp(offset, -latency_limit_ms, latency_limit_ms);
  if (offset == 0.0) offset = 0.0;  // no -0
  return LatencyEstimate{offset, s * 1000.0, n};
}

float noise_gate_threshold(std::span<const float> levels_dbfs) {
  std::vector<float> v;
  v.reserve(levels_dbfs.size());
  for (float l : levels_dbfs) {
    if (!std::isnan(l)) v.push_back(l);
  }
  if (v.empty()) return -50.0f;
  std::sort(v.begin(), v.end());
  // Nearest-rank 95th percentile: 10 levels give ceil(9.5) = 10, so index 9, the loudest.
  const double k = std::ceil(static_cast<double>(v.size()) * 0.95);
  const std::size_t pos = k < 1 ? 0 : sat_cast<std::size_t>(k) - 1;
  // The gate sits 6 dB above that level: -60 gives -54, while -infinity ends at the lower limit of
  // -70.
  return std::clamp(v[std::min(pos, v.size() - 1)] + 6.0f, -70.0f, -30.0f);
}

}  // namespace tarlumen::audio
