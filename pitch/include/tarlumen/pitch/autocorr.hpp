// The core both pitch estimators share: for one window, the autocorrelation r[tau] and the
// overlap energies m[tau] = sum_{j < W - tau} (x[j]^2 + x[j + tau]^2) for every lag up to the
// longest period of interest. r comes from an FFT of the zero-padded window (2W points at least,
// so the circular correlation equals the linear one); m from a running sum in double.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "tarlumen/pitch/detector.hpp"
#include "tarlumen/pitch/fft.hpp"

namespace tarlumen::pitch {

class DetectorCore {
 public:
  static std::expected<DetectorCore, DetectorError> create(const DetectorConfig& config);

  // Fills r and m for this window; false when the window is unusable (wrong length, a
  // non-finite sample, silence, a failed transform).
  bool autocorrelate(std::span<const float> window);

  const DetectorConfig& config() const { return config_; }
  std::uint64_t min_lag() const { return min_lag_; }
  std::uint64_t max_lag() const { return max_lag_; }
  std::size_t fft_len() const { return fft_.size(); }
  std::span<const float> r() const { return r_; }
  std::span<const float> m() const { return m_; }

 private:
  DetectorCore(const DetectorConfig& config, std::uint64_t min_lag, std::uint64_t max_lag, RealFft fft);

  DetectorConfig config_;
  std::uint64_t min_lag_;
  std::uint64_t max_lag_;
  RealFft fft_;  // forward and inverse plans of fft_len points with their buffers
  std::vector<float> r_;
  std::vector<float> m_;
};

// Parabolic peak/trough refinement over three neighbours: the shift of the vertex from the
// middle sample, 0 when the parabola is flat or the shift would leave [-1, 1] (or is NaN).
float parabolic_shift(float a, float b, float c);

}  // namespace tarlumen::pitch
