// DetectorCore: configuration checks, the FFT autocorrelation and the running-sum overlap
// energies. Everything is allocated in create(); autocorrelate() allocates nothing.
#include "tarlumen/pitch/autocorr.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include "tarlumen/core/numeric.hpp"
#include "tarlumen/pitch/level.hpp"

namespace tarlumen::pitch {

// Validates a pitch detector's configuration and computes two curves over lag for each window: r_,
// the autocorrelation taken through the power spectrum, and m_, the energy of the two overlapping
// stretches. create() rejects bad settings with a DetectorError, which message() turns into text,
// and fixes the sizes of the transform and both arrays. autocorrelate() then reuses that storage
// for windows of exactly window_size samples. When it returns false, r_ and m_ still hold the
// previous window's values.
std::string DetectorError::message() const {
  switch (kind) {
    case Kind::SampleRateTooLow: return "sample rate is below 8000 Hz";
    case Kind::BadRange: return "frequency range must satisfy 0 < min_hz < max_hz < sample_rate / 4";
    case Kind::WindowTooLong: return "window is too long";
    case Kind::WindowTooShort: return "window too short for min_hz";
  }
  return "invalid detector configuration";
}

std::expected<DetectorCore, DetectorError> DetectorCore::create(const DetectorConfig& config) {
  using Kind = DetectorError::Kind;
  if (config.sample_rate < 8000) return std::unexpected(DetectorError{Kind::SampleRateTooLow});
  const float rate = static_cast<float>(config.sample_rate);
  // Written as a negation so that a NaN bound fails.
  if (!(config.min_hz > 0.0f && config.min_hz < config.max_hz && config.max_hz < 0.25f * rate)) {
    return std::unexpected(DetectorError{Kind::BadRange});
  }
  if (config.window_size > 65536) return std::unexpected(DetectorError{Kind::WindowTooLong});
  // At 48000 Hz with min_hz 50 this is 960 + 2 = 962, so the window needs at least 1924 samples.
  const std::uint64_t max_lag =
      sat_add<std::uint64_t>(sat_cast<std::uint64_t>(std::ceil(rate / config.min_hz)), 2);
  // A tiny min_hz can saturate max_lag; testing it first keeps 2 * max_lag from wrapping round and
  // passing the window check.
  if (max_lag > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
      config.window_size < 2 * max_lag) {
    return std::unexpected(DetectorError{Kind::WindowTooShort});
  }
  const std::uint64_t min_lag = sat_cast<std::uint64_t>(std::floor(rate / config.max_hz));
  // Twice the window leaves room for the zero padding, so products do not wrap round into the
  // wanted lags: 2048 samples give 4096 points.
  std::size_t fft_len = 1;
  while (fft_len < 2 * config.window_size) fft_len <<= 1;
  auto fft = RealFft::create(fft_len);
  if (!fft) {
    // A valid power-of-two plan only fails when memory runs out.
    std::fprintf(stderr, "cannot create a %zu-point transform: %s\n", fft_len, fft.error().c_str());
    std::abort();
  }
  return DetectorCore(config, min_lag, max_lag, std::move(*fft));
}

DetectorCore::DetectorCore(const DetectorConfig& config, std::uint64_t min_lag, std::uint64_t max_lag,
                           RealFft fft)
    : config_(config),
      min_lag_(min_lag),
      max_lag_(max_lag),
      fft_(std::move(fft)),
      r_(max_lag + 1, 0.0f),
      m_(max_lag + 1, 0.0f) {}

bool DetectorCore::autocorrelate(std::span<const float> x) {
  const std::size_t w = x.size();
  if (w != config_.window_size || w == 0) return false;
  // A non-finite sample makes the sum non-finite (float squares cannot overflow a double).
  const double sum_sq = sum_of_squares(x);
  if (!std::isfinite(sum_sq)) return false;
  const double energy = 2.0 * sum_sq;
  if (energy < 1e-9) return false;

  const std::span<float> time = fft_.time();
  std::copy(x.begin(), x.end(), time.begin());
  std::fill(time.begin() + static_cast<std::ptrdiff_t>(w), time.end(), 0.0f);
  fft_.forward();
  for (Complex& bin : fft_.spectrum()) {
    // The inverse transform of the squared magnitudes is the autocorrelation, written over the
    // samples in time.
    bin = Complex{bin.re * bin.re + bin.im * bin.im, 0.0f};
  }
  fft_.inverse();

  const std::size_t n = fft_.size();
  const std::size_t lags = std::min(r_.size(), n);
  const float inv_n = 1.0f / static_cast<float>(n);
  for (std::size_t tau = 0; tau < lags; ++tau) r_[tau] = time[tau] * inv_n;

  m_[0] = static_cast<float>(energy);
  double total = energy;
  // m has max_lag + 1 <= w / 2 + 1 entries, so x[w - tau] stays inside the window.
  for (std::size_t tau = 1; tau < m_.size(); ++tau) {
    const double a = x[tau - 1];
    const double b = x[w - tau];
    // Each lag drops one sample from either end. For {1, 2, 3} the energy starts at 28, and lag 1
    // gives 28 - (1 + 9) = 18, which is (1 + 4) + (4 + 9).
    total -= a * a + b * b;
    m_[tau] = static_cast<float>(std::max(total, 0.0));
  }
  return true;
}

float parabolic_shift(float a, float b, float c) {
  const float den = a - 2.0f * b + c;
  if (den == 0.0f) return 0.0f;
  const float shift = (a - c) * 0.5f / den;
  if (std::isnan(shift) || std::fabs(shift) > 1.0f) return 0.0f;
  return shift;
}

}  // namespace tarlumen::pitch
