// MPM, the McLeod pitch method (P. McLeod and G. Wyvill, "A smarter way to find pitch", Proc.
// International Computer Music Conference, 2005), over the shared autocorrelation core. The
// normalized square difference nsdf(tau) = 2 r[tau] / m[tau] lies in [-1, 1] and is 1 for a
// perfectly periodic window at its period. Taking the first key maximum within the paper's
// constant k (here 0.9) of the highest one prefers the fundamental over its sub-octaves, whose
// peaks are about as high; a parabola through the peak refines the lag and gives the clarity.
#include "tarlumen/pitch/mpm.hpp"

#include <algorithm>
#include <cassert>
#include <limits>

namespace tarlumen::pitch {

namespace {

// The paper's k: a key maximum at least this fraction of the highest one is the period.
constexpr float kKeyMaximumThreshold = 0.9f;
// Below this energy m[tau] the lag carries no signal and its nsdf counts as 0.
constexpr double kSilentEnergy = 1e-9;

}  // namespace

namespace mpm {

std::optional<std::uint64_t> KeyMaxima::next() {
  assert(end_ < nsdf_.size() && "the scan reads nsdf[.. end]");
  while (pos_ <= end_) {
    // Skip the non-positive stretch (a NaN counts as non-positive so the scan always advances).
    while (pos_ <= end_ && !(nsdf_[pos_] > 0.0f)) ++pos_;
    if (pos_ > end_) break;
    std::uint64_t best = pos_;
    while (pos_ <= end_ && nsdf_[pos_] > 0.0f) {
      if (nsdf_[pos_] > nsdf_[best]) best = pos_;
      ++pos_;
    }
    if (best >= min_lag_ && best < end_) return best;
  }
  return std::nullopt;
}

}  // namespace mpm

std::expected<std::unique_ptr<Mpm>, DetectorError> Mpm::create(const DetectorConfig& config) {
  auto core = DetectorCore::create(config);
  if (!core) return std::unexpected(core.error());
  return std::unique_ptr<Mpm>(new Mpm(std::move(*core)));
}

Mpm::Mpm(DetectorCore core) : core_(std::move(core)), nsdf_(core_.max_lag() + 1, 0.0f) {}

Detection Mpm::detect(std::span<const float> window) {
  if (!core_.autocorrelate(window)) return std::nullopt;
  const std::span<const float> r = core_.r();
  const std::span<const float> m = core_.m();
  const std::size_t n = std::min({r.size(), m.size(), nsdf_.size()});
  for (std::size_t tau = 0; tau < n; ++tau) {
    nsdf_[tau] = static_cast<double>(m[tau]) >= kSilentEnergy ? 2.0f * r[tau] / m[tau] : 0.0f;
  }

  const std::uint64_t end = std::min<std::uint64_t>(core_.max_lag(), nsdf_.size() - 1);
  std::uint64_t start = end + 1;
  for (std::uint64_t tau = 1; tau <= end; ++tau) {
    if (nsdf_[tau] <= 0.0f) {
      start = tau;
      break;
    }
  }

  const std::span<const float> nsdf = nsdf_;
  float highest = -std::numeric_limits<float>::infinity();
  mpm::KeyMaxima first_pass(nsdf, start, core_.min_lag(), end);
  while (auto k = first_pass.next()) highest = std::max(highest, nsdf_[*k]);
  const float threshold = kKeyMaximumThreshold * highest;

  mpm::KeyMaxima second_pass(nsdf, start, core_.min_lag(), end);
  std::optional<std::uint64_t> chosen;
  while (auto k = second_pass.next()) {
    if (nsdf_[*k] >= threshold) {
      chosen = k;
      break;
    }
  }
  if (!chosen) return std::nullopt;

  const std::uint64_t k = *chosen;
  // KeyMaxima yields min_lag <= k < end, with min_lag >= 4 from create(): both neighbours exist.
  assert(k >= 1 && k + 1 < nsdf_.size());
  const float a = nsdf_[k - 1];
  const float b = nsdf_[k];
  const float c = nsdf_[k + 1];
  const float shift = parabolic_shift(a, b, c);
  const float hz = static_cast<float>(core_.config().sample_rate) / (static_cast<float>(k) + shift);
  if (!(hz >= core_.config().min_hz && hz <= core_.config().max_hz)) return std::nullopt;
  return Pitch{hz, std::clamp(b - 0.25f * (a - c) * shift, 0.0f, 1.0f)};
}

}  // namespace tarlumen::pitch
