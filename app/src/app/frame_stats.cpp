// The frame-time figures of the performance overlay and the soak records.
#include <algorithm>
#include <array>
#include <limits>

#include "app/app.hpp"

namespace tarlumen::app {

float frame_p99_ms(const FrameRing& frames) {
  const std::size_t n = frames.size();
  if (n == 0) return 0.0F;
  // Nearest rank: the k-th largest, k = n - ceil(99n / 100) + 1; at most 7 for 600 values.
  constexpr std::size_t kMaxRank = 7;
  const std::size_t rank = std::min(n - (99 * n + 99) / 100 + 1, kMaxRank);
  std::array<float, kMaxRank> largest;  // descending
  largest.fill(-std::numeric_limits<float>::infinity());
  for (std::size_t i = 0; i < n; ++i) {
    const float value = frames.at(i);
    if (value <= largest[rank - 1]) continue;
    std::size_t at = rank - 1;
    while (at > 0 && largest[at - 1] < value) {
      largest[at] = largest[at - 1];
      --at;
    }
    largest[at] = value;
  }
  return largest[rank - 1];
}

double frames_per_second(const FrameRing& frames) {
  if (frames.size() == 0 || !(frames.sum() > 0.0)) return 0.0;
  return static_cast<double>(frames.size()) * 1000.0 / frames.sum();
}

}  // namespace tarlumen::app
