// Onset detection per 1 ms block (see the header for the rule).
#include "tarlumen/pitch/onset.hpp"

#include <algorithm>
#include <limits>

#include "tarlumen/core/numeric.hpp"

namespace tarlumen::pitch {

// A rate below 1000 Hz would give an empty block (a level of 0/0): one sample is the least.
OnsetDetector::OnsetDetector(std::uint32_t sample_rate)
    : rate_(std::max<std::uint32_t>(sample_rate, 1)), block_len_(std::max<std::uint32_t>(sample_rate / 1000, 1)) {}

bool OnsetDetector::end_block(double& time_s, float& level) {
  level = level_dbfs_from_sum(sum_, static_cast<double>(block_len_));
  sum_ = 0.0;
  in_block_ = 0;
  if (hold_off_ > 0) {
    hold_off_ -= 1;
    return false;
  }
  if (!armed_) {
    armed_ = level < baseline_ + 6.0f;
    return false;
  }
  if (level > -40.0f && level > baseline_ + 12.0f) {
    armed_ = false;
    hold_off_ = 150;
    time_s = static_cast<double>(samples_seen_ - block_len_) / static_cast<double>(rate_);
    return true;
  }
  baseline_ += (level - baseline_) * smoothing_;
  return false;
}

void OnsetDetector::skip(std::uint64_t frames) {
  samples_seen_ = sat_add<std::uint64_t>(samples_seen_, frames);
  sum_ = 0.0;
  in_block_ = 0;
  const std::uint64_t blocks = std::min<std::uint64_t>(frames / block_len_, std::numeric_limits<std::uint32_t>::max());
  hold_off_ -= static_cast<std::uint32_t>(std::min<std::uint64_t>(blocks, hold_off_));
}

}  // namespace tarlumen::pitch
