// dBFS levels shared by the analyzer, the onset detector and the level messages.
#include "tarlumen/pitch/level.hpp"

#include <cmath>

namespace tarlumen::pitch {

float level_dbfs_from_sum(double sum_of_squares, double count) {
  if (!(count > 0.0)) return kSilenceDbfs;
  const double rms = std::sqrt(sum_of_squares / count);
  if (!(rms >= 1e-10)) return kSilenceDbfs;
  return static_cast<float>(20.0 * std::log10(rms));
}

float level_dbfs(std::span<const float> samples) {
  double sum = 0.0;
  for (float x : samples) sum += static_cast<double>(x) * x;
  return level_dbfs_from_sum(sum, static_cast<double>(samples.size()));
}

}  // namespace tarlumen::pitch
