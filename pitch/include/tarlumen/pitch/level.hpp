// The one level rule of the pitch subsystem: dBFS of a block, squares summed in double,
// -200 dBFS when the rms is below 1e-10.
#pragma once

#include <span>

namespace tarlumen::pitch {

inline constexpr float kSilenceDbfs = -200.0f;

float level_dbfs(std::span<const float> samples);
// Sum of squares in double precision (non-finite when a sample is not finite).
double sum_of_squares(std::span<const float> samples);
// Same rule from a sum of squares over `count` samples.
float level_dbfs_from_sum(double sum_of_squares, double count);

}  // namespace tarlumen::pitch
