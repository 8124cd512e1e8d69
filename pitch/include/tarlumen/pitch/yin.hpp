// YIN: the cumulative mean normalised difference d'(tau) built from the core's r and m; the first
// lag below 0.15 (then down to the bottom of its dip), else the global minimum, refined by a
// parabola through its neighbours.
#pragma once

#include <expected>
#include <memory>
#include <vector>

#include "tarlumen/pitch/autocorr.hpp"
#include "tarlumen/pitch/detector.hpp"

namespace tarlumen::pitch {

class Yin final : public Detector {
 public:
  static std::expected<std::unique_ptr<Yin>, DetectorError> create(const DetectorConfig& config);

  std::uint32_t sample_rate() const override { return core_.config().sample_rate; }
  std::uint64_t window_size() const override { return core_.config().window_size; }
  Detection detect(std::span<const float> window) override;

  const DetectorCore& core() const { return core_; }
  std::span<const float> cmnd() const { return cmnd_; }

 private:
  explicit Yin(DetectorCore core);
  DetectorCore core_;
  std::vector<float> cmnd_;
};

}  // namespace tarlumen::pitch
