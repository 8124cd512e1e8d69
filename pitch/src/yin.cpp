// YIN (A. de Cheveigné and H. Kawahara, "YIN, a fundamental frequency estimator for speech and
// music", J. Acoust. Soc. Am. 111(4), 2002) over the shared autocorrelation core:
// d(tau) = m[tau] - 2 r[tau] is the squared difference of the window with itself shifted by tau
// (the paper's step 2); dividing by its running mean (the cumulative mean normalized difference,
// step 3) removes the bias toward short lags; the first dip below the absolute threshold (step 4)
// avoids octave-down errors, and a parabola through the dip refines the lag (step 5).
#include "tarlumen/pitch/yin.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>

namespace tarlumen::pitch {

namespace {

// The paper's absolute threshold: the first lag whose normalized difference falls below it is
// taken (its local minimum), the global minimum only when none does. 0.15 is the paper's value.
constexpr float kAbsoluteThreshold = 0.15f;

// Key whose integer order is the IEEE total order of the float.
std::int32_t total_order_key(float v) {
  const auto bits = std::bit_cast<std::int32_t>(v);
  return bits < 0 ? (bits ^ 0x7fffffff) : bits;
}

}  // namespace

std::expected<std::unique_ptr<Yin>, DetectorError> Yin::create(const DetectorConfig& config) {
  auto core = DetectorCore::create(config);
  if (!core) return std::unexpected(core.error());
  return std::unique_ptr<Yin>(new Yin(std::move(*core)));
}

Yin::Yin(DetectorCore core) : core_(std::move(core)), cmnd_(core_.max_lag() + 1, 1.0f) {}

Detection Yin::detect(std::span<const float> window) {
  if (!core_.autocorrelate(window)) return std::nullopt;
  const std::span<const float> r = core_.r();
  const std::span<const float> m = core_.m();
  const std::size_t n = std::min({r.size(), m.size(), cmnd_.size()});
  cmnd_[0] = 1.0f;
  double running = 0.0;
  for (std::size_t tau = 1; tau < n; ++tau) {
    const float d = std::max(m[tau] - 2.0f * r[tau], 0.0f);
    running += d;
    cmnd_[tau] = running > 0.0 ? static_cast<float>(static_cast<double>(tau) * d / running) : 1.0f;
  }

  const std::uint64_t lo = core_.min_lag();
  const std::uint64_t last = core_.max_lag() - 1;  // search range lo ..= last
  // create() keeps min_lag >= 4 and max_lag + 1 entries, so the parabola's neighbours of any lag
  // in lo ..= last stay inside cmnd_.
  assert(lo >= 1 && lo <= last && last + 1 < cmnd_.size());
  std::uint64_t chosen = lo;
  bool below = false;
  for (std::uint64_t tau = lo; tau <= last; ++tau) {
    if (cmnd_[tau] < kAbsoluteThreshold) {
      while (tau < last && cmnd_[tau + 1] < cmnd_[tau]) ++tau;
      chosen = tau;
      below = true;
      break;
    }
  }
  if (!below) {
    std::int32_t best = total_order_key(cmnd_[lo]);
    for (std::uint64_t tau = lo + 1; tau <= last; ++tau) {
      const std::int32_t key = total_order_key(cmnd_[tau]);
      if (key < best) {
        best = key;
        chosen = tau;
      }
    }
  }

  const float a = cmnd_[chosen - 1];
  const float b = cmnd_[chosen];
  const float c = cmnd_[chosen + 1];
  const float shift = parabolic_shift(a, b, c);
  const float hz = static_cast<float>(core_.config().sample_rate) / (static_cast<float>(chosen) + shift);
  if (!(hz >= core_.config().min_hz && hz <= core_.config().max_hz)) return std::nullopt;
  return Pitch{hz, std::clamp(1.0f - b, 0.0f, 1.0f)};
}

}  // namespace tarlumen::pitch
