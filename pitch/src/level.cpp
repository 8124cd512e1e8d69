// dBFS levels shared by the analyzer, the onset detector and the level messages.
#include "tarlumen/pitch/level.hpp"

#include <cmath>
#include <cstring>

#include "simd.hpp"

namespace tarlumen::pitch {

// Converts samples, or a sum of squares already at hand, to a level in dB relative to an rms of
// 1.0. level_dbfs() feeds sum_of_squares() into this function; a sum of 0.5 over 2 samples has rms
// 0.5, about -6 dB. An empty span gives kSilenceDbfs.
float level_dbfs_from_sum(double sum_of_squares, double count) {
  if (!(count > 0.0)) return kSilenceDbfs;
  const double rms = std::sqrt(sum_of_squares / count);
  // The negated test also catches NaN, and it keeps zero away from log10; the floor of 1e-10 is
  // -200 dB.
  if (!(rms >= 1e-10)) return kSilenceDbfs;
  return static_cast<float>(20.0 * std::log10(rms));
}

TARLUMEN_CPU_CLONES double sum_of_squares(std::span<const float> samples) {
  // Eight double lanes in two independent sums: this runs over every window twice per frame.
  const float* x = samples.data();
  const std::size_t n = samples.size();
  std::size_t i = 0;
#if TARLUMEN_VECTOR_EXTENSIONS
  using F4 = float __attribute__((vector_size(16)));
  using D4 = double __attribute__((vector_size(32)));
  D4 a = {};
  D4 b = {};
  for (; i + 8 <= n; i += 8) {
    F4 u;
    F4 v;
    std::memcpy(&u, x + i, sizeof u);
    std::memcpy(&v, x + i + 4, sizeof v);
    // Widening before squaring keeps large finite floats from overflowing to infinity.
    const D4 du = __builtin_convertvector(u, D4);
    const D4 dv = __builtin_convertvector(v, D4);
    a += du * du;
    b += dv * dv;
  }
  const D4 s = a + b;
  double lanes[4];
  std::memcpy(lanes, &s, sizeof lanes);
#else
  double lanes[4] = {};
  double high[4] = {};
  for (; i + 8 <= n; i += 8) {
    for (std::size_t k = 0; k < 4; ++k) {
      lanes[k] += static_cast<double>(x[i + k]) * x[i + k];
      high[k] += static_cast<double>(x[i + 4 + k]) * x[i + 4 + k];
    }
  }
  for (std::size_t k = 0; k < 4; ++k) lanes[k] += high[k];
#endif
  double total = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
  // Adds the last 0 to 7 samples that do not fill a group of eight.
  for (; i < n; ++i) total += static_cast<double>(x[i]) * x[i];
  return total;
}

float level_dbfs(std::span<const float> samples) {
  return level_dbfs_from_sum(sum_of_squares(samples), static_cast<double>(samples.size()));
}

}  // namespace tarlumen::pitch
