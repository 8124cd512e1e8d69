// MPM (McLeod pitch method): the normalised square difference n(tau) = 2 r / m, its key maxima
// (the highest point of each positive lobe after the lobe around lag 0), and the first key
// maximum within 90 % of the highest one, refined by a parabola.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tarlumen/pitch/autocorr.hpp"
#include "tarlumen/pitch/detector.hpp"

namespace tarlumen::pitch {

namespace mpm {

// Resumable scan over the key maxima of nsdf[.. end]: each call yields the position of the next
// lobe maximum k with min_lag <= k < end, or nothing once the scan passes end. `end` must be an
// index of `nsdf` (asserted).
class KeyMaxima {
 public:
  KeyMaxima(std::span<const float> nsdf, std::uint64_t start, std::uint64_t min_lag, std::uint64_t end)
      : nsdf_(nsdf), pos_(start), min_lag_(min_lag), end_(end) {}
  std::optional<std::uint64_t> next();

 private:
  std::span<const float> nsdf_;
  std::uint64_t pos_;
  std::uint64_t min_lag_;
  std::uint64_t end_;
};

inline std::optional<std::uint64_t> next_key_maximum(KeyMaxima& scan) { return scan.next(); }

}  // namespace mpm

class Mpm final : public Detector {
 public:
  static std::expected<std::unique_ptr<Mpm>, DetectorError> create(const DetectorConfig& config);

  std::uint32_t sample_rate() const override { return core_.config().sample_rate; }
  std::uint64_t window_size() const override { return core_.config().window_size; }
  Detection detect(std::span<const float> window) override;

  const DetectorCore& core() const { return core_; }
  std::span<const float> nsdf() const { return nsdf_; }

 private:
  explicit Mpm(DetectorCore core);
  DetectorCore core_;
  std::vector<float> nsdf_;
};

}  // namespace tarlumen::pitch
