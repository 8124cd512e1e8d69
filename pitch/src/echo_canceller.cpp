// Echo canceller (see echo_canceller.hpp): the block loop, the Kalman-form update and the
// following of the bulk delay.
//
// Spectra are of the unnormalised 512-point real transform; the filter W_p of partition p is
// the transform of its 256 taps followed by 256 zeros, so y = last half of IFFT(sum W_p X_p) / N
// with X_p the transform of the 512 reference samples ending 256 (p - 1) samples before the
// block's end (overlap-save).
#include "tarlumen/pitch/echo_canceller.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tarlumen/core/log.hpp"

namespace tarlumen::pitch {

namespace {

using namespace echo;

constexpr std::string_view kTarget = "tarlumen_pitch::echo";
constexpr float kTiny = 1e-10f;
constexpr double kPowerSmoothing = 1.0 / 48000.0;  // about 1 s for the starting uncertainty
constexpr float kInvN = 1.0f / static_cast<float>(kFftLen);

float power(Complex c) { return c.re * c.re + c.im * c.im; }

}  // namespace

EchoCanceller::EchoCanceller(std::uint32_t rate, const EchoConfig& config)
    : enabled_(config.enabled && rate == 48000),
      rate_(rate),
      partitions_(std::clamp<std::size_t>(config.partitions, 1, 64)),
      ref_(kRefRing, 0.0f),
      echo_(kBlock, 0.0f),
      err_(kBlock, 0.0f),
      out_(kPiece, 0.0f),
      w_(partitions_ * kBins, Complex{0.0f, 0.0f}),
      x_(partitions_ * kBins, Complex{0.0f, 0.0f}),
      uncertainty_(partitions_ * kBins, 0.0f),
      near_power_(kBins, 0.0f),
      grad_(kBins, Complex{0.0f, 0.0f}),
      taps_(partitions_ * kBlock, 0.0f) {
  auto fft = RealFft::create(kFftLen);
  if (!fft) std::abort();  // a power-of-two length: only memory exhaustion fails, which ends the process
  fft_.emplace(std::move(*fft));
}

void EchoCanceller::push_reference(std::span<const float> interleaved, std::size_t frames, std::uint32_t rate) {
  if (!enabled_ || rate == 0) return;
  frames = std::min(frames, interleaved.size() / 2);
  if (rate != ref_rate_) {
    ref_rate_ = rate;
    ref_phase_ = 0.0;
  }
  for (std::size_t f = 0; f < frames; ++f) {
    float mid = (interleaved[2 * f] + interleaved[2 * f + 1]) * 0.5f;
    if (!std::isfinite(mid)) mid = 0.0f;
    if (rate == rate_) {
      push_mid(mid);
      continue;
    }
    // Linear interpolation between the previous and this frame, at the microphone's rate.
    const double step = static_cast<double>(rate) / static_cast<double>(rate_);
    while (ref_phase_ < 1.0) {
      push_mid(ref_prev_ + static_cast<float>(ref_phase_) * (mid - ref_prev_));
      ref_phase_ += step;
    }
    ref_phase_ -= 1.0;
    ref_prev_ = mid;
  }
}

void EchoCanceller::push_mid(float x) {
  ref_[ref_count_ % kRefRing] = x;
  ++ref_count_;
  delays_.push_reference(x);
  ref_power_ += (static_cast<double>(x) * x - ref_power_) * kPowerSmoothing;
}

float EchoCanceller::ref_at(std::int64_t index) const {
  const auto count = static_cast<std::int64_t>(ref_count_);
  if (index < 0 || index >= count || index < count - static_cast<std::int64_t>(kRefRing)) return 0.0f;
  return ref_[static_cast<std::uint64_t>(index) % kRefRing];
}

std::span<const float> EchoCanceller::process(std::span<const float> mic) {
  const std::size_t n = std::min(mic.size(), kPiece);
  if (!enabled_) return mic.first(n);
  if (ref_count_ == 0) {
    // No music has ever come: nothing to learn from, only the clock moves.
    skip(n);
    return mic.first(n);
  }
  bool cleaned = false;
  for (std::size_t i = 0; i < n; ++i) {
    const float x = mic[i];
    if (pos_ == 0) {
      if (pending_anchor_) {
        if (pending_shift_ != 0) shift_taps(pending_shift_);
        pending_shift_ = 0;
        anchor_ = pending_anchor_;
        pending_anchor_.reset();
      }
      begin_block();
    }
    mic_power_ += (static_cast<double>(x) * x - mic_power_) * kPowerSmoothing;
    if (delays_.push_mic(x)) follow_delay(delays_.changes() != 0 && last_changes_ != delays_.changes());
    float y = x;
    if (predicted_) {
      y = x - echo_[pos_];
      err_[pos_] = y;
      cleaned = true;
    }
    out_[i] = y;
    ++mic_count_;
    if (++pos_ == kBlock) {
      end_block();
      pos_ = 0;
    }
  }
  if (!cleaned) return mic.first(n);
  return std::span<const float>(out_.data(), n);
}

void EchoCanceller::skip(std::uint64_t frames) {
  if (!enabled_ || frames == 0) return;
  mic_count_ += frames;
  delays_.skip_mic(frames);
  pos_ = 0;
  predicted_ = false;
}

void EchoCanceller::follow_delay(bool changed) {
  last_changes_ = delays_.changes();
  const std::optional<double> delay = delays_.delay();
  if (!delay) return;
  const std::int64_t target = std::llround(*delay) - static_cast<std::int64_t>(kLead);
  const std::int64_t current = pending_anchor_ ? *pending_anchor_ : anchor_ ? *anchor_ : INT64_MIN;
  if (current == INT64_MIN) {
    if (!uncertainty_set_) {
      // Flat starting uncertainty: the echo path's power ratio spread over the partitions.
      const double ratio = ref_power_ > 1e-20 ? mic_power_ / ref_power_ : 1.0;
      const float p0 = static_cast<float>(std::min(ratio, double{kMaxStartGain}) / static_cast<double>(partitions_));
      std::fill(uncertainty_.begin(), uncertainty_.end(), p0);
      uncertainty_set_ = true;
    }
    pending_anchor_ = target;
  } else {
    const std::int64_t move = target - current;
    if (static_cast<std::uint64_t>(std::llabs(move)) < kShiftAt) {
      if (!changed) return;
    } else {
      // A jump the estimator accepted as a new delay moves the window and keeps the room's
      // response relative to it; a slow drift that the filter followed is re-centred without
      // changing the model (its taps move the other way).
      pending_shift_ = changed ? 0 : target - (anchor_ ? *anchor_ : target);
      pending_anchor_ = target;
    }
  }
  log::debug(kTarget, "echo delay found",
             {{"delay_ms", *delay * 1000.0 / static_cast<double>(rate_)}, {"confidence", delays_.confidence()}});
}

void EchoCanceller::shift_taps(std::int64_t by) {
  RealFft& fft = *fft_;
  const std::size_t total = partitions_ * kBlock;
  for (std::size_t p = 0; p < partitions_; ++p) {
    std::copy_n(w_.data() + p * kBins, kBins, fft.spectrum().data());
    fft.inverse();
    for (std::size_t j = 0; j < kBlock; ++j) taps_[p * kBlock + j] = fft.time()[j] * kInvN;
  }
  // New anchor = old + by: tap j of the new window is tap j + by of the old one.
  std::vector<float>& t = taps_;
  if (by > 0) {
    const std::size_t s = std::min<std::size_t>(static_cast<std::size_t>(by), total);
    std::copy(t.begin() + static_cast<std::ptrdiff_t>(s), t.end(), t.begin());
    std::fill(t.end() - static_cast<std::ptrdiff_t>(s), t.end(), 0.0f);
  } else {
    const std::size_t s = std::min<std::size_t>(static_cast<std::size_t>(-by), total);
    std::copy_backward(t.begin(), t.end() - static_cast<std::ptrdiff_t>(s), t.end());
    std::fill(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(s), 0.0f);
  }
  for (std::size_t p = 0; p < partitions_; ++p) {
    std::span<float> time = fft.time();
    std::copy_n(taps_.data() + p * kBlock, kBlock, time.data());
    std::fill(time.begin() + kBlock, time.end(), 0.0f);
    fft.forward();
    std::copy_n(fft.spectrum().data(), kBins, w_.data() + p * kBins);
  }
  fdl_ref_ = INT64_MIN;  // the delay line belongs to the old window
}

void EchoCanceller::spectrum_of_segment(std::int64_t start, Complex* out) {
  RealFft& fft = *fft_;
  std::span<float> time = fft.time();
  const auto count = static_cast<std::int64_t>(ref_count_);
  if (start >= 0 && start + static_cast<std::int64_t>(kFftLen) <= count &&
      start >= count - static_cast<std::int64_t>(kRefRing)) {
    // Fast path: the ring holds the whole segment (in at most two runs).
    const std::size_t at = static_cast<std::uint64_t>(start) % kRefRing;
    const std::size_t first = std::min(kFftLen, kRefRing - at);
    std::copy_n(ref_.data() + at, first, time.data());
    std::copy_n(ref_.data(), kFftLen - first, time.data() + first);
  } else {
    for (std::size_t i = 0; i < kFftLen; ++i) time[i] = ref_at(start + static_cast<std::int64_t>(i));
  }
  fft.forward();
  std::copy_n(fft.spectrum().data(), kBins, out);
}

void EchoCanceller::begin_block() {
  predicted_ = false;
  if (!anchor_) return;
  block_ref_ = static_cast<std::int64_t>(mic_count_) - *anchor_;
  if (block_ref_ + static_cast<std::int64_t>(kBlock) > static_cast<std::int64_t>(ref_count_)) {
    late_ += 1;  // the music of this block has not arrived: pass it through
    return;
  }
  const std::int64_t b = static_cast<std::int64_t>(kBlock);
  if (fdl_ref_ != INT64_MIN && block_ref_ == fdl_ref_ + b) {
    x_head_ = (x_head_ + partitions_ - 1) % partitions_;
    spectrum_of_segment(block_ref_ - b, x_.data() + x_head_ * kBins);
  } else {
    for (std::size_t p = 0; p < partitions_; ++p) {
      spectrum_of_segment(block_ref_ - b - static_cast<std::int64_t>(p) * b,
                          x_.data() + ((x_head_ + p) % partitions_) * kBins);
    }
  }
  fdl_ref_ = block_ref_;
  RealFft& fft = *fft_;
  std::span<Complex> y = fft.spectrum();
  std::fill(y.begin(), y.end(), Complex{0.0f, 0.0f});
  for (std::size_t p = 0; p < partitions_; ++p) {
    const Complex* w = w_.data() + p * kBins;
    const Complex* x = x_.data() + ((x_head_ + p) % partitions_) * kBins;
    for (std::size_t k = 0; k < kBins; ++k) {
      y[k].re += w[k].re * x[k].re - w[k].im * x[k].im;
      y[k].im += w[k].re * x[k].im + w[k].im * x[k].re;
    }
  }
  fft.inverse();
  const std::span<const float> t = fft.time();
  for (std::size_t i = 0; i < kBlock; ++i) echo_[i] = t[kBlock + i] * kInvN;
  predicted_ = true;
}

void EchoCanceller::end_block() {
  if (!predicted_) return;
  cleaned_ += 1;
  RealFft& fft = *fft_;
  // Error clipped at 3x its expected rms: a voice onset must not throw the filter off.
  double sum = 0.0;
  double heard = 0.0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    sum += static_cast<double>(err_[i]) * err_[i];
    const double d = static_cast<double>(err_[i]) + echo_[i];
    heard += d * d;
  }
  heard_power_ += (heard / kBlock - heard_power_) * kRemovingSmoothing;
  cleaned_power_ += (sum / kBlock - cleaned_power_) * kRemovingSmoothing;
  delays_.set_hold(removing());
  if (err_power_ < 0.0f) err_power_ = static_cast<float>(sum / kBlock);
  const float limit = kClipRms * std::sqrt(err_power_);
  std::span<float> t = fft.time();
  std::fill(t.begin(), t.begin() + kBlock, 0.0f);
  double clipped = 0.0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    const float e = limit > 0.0f ? std::clamp(err_[i], -limit, limit) : err_[i];
    t[kBlock + i] = e;
    clipped += static_cast<double>(e) * e;
  }
  err_power_ = std::max(0.5f * err_power_ + 0.5f * static_cast<float>(clipped / kBlock), 1e-20f);
  fft.forward();
  const std::span<const Complex> e = fft.spectrum();
  // Psi_s: the a-priori error power; Psi_r: the echo the filter's uncertainty leaves.
  std::array<float, kBins> denominator;
  for (std::size_t k = 0; k < kBins; ++k) {
    float residual = 0.0f;
    for (std::size_t p = 0; p < partitions_; ++p) {
      residual += uncertainty_[p * kBins + k] * power(x_[((x_head_ + p) % partitions_) * kBins + k]);
    }
    near_power_[k] = 0.5f * near_power_[k] + 0.5f * power(e[k]);
    denominator[k] = 0.5f * residual + near_power_[k] + kTiny;
  }
  std::copy(e.begin(), e.end(), grad_.begin());  // keep E: the transforms below overwrite it
  constexpr float kA2 = kPathModel * kPathModel;
  for (std::size_t p = 0; p < partitions_; ++p) {
    const Complex* x = x_.data() + ((x_head_ + p) % partitions_) * kBins;
    float* unc = uncertainty_.data() + p * kBins;
    std::span<Complex> g = fft.spectrum();
    for (std::size_t k = 0; k < kBins; ++k) {
      const float mu = 0.5f * unc[k] / denominator[k];
      // mu * conj(X) * E
      g[k] = {mu * (x[k].re * grad_[k].re + x[k].im * grad_[k].im), mu * (x[k].re * grad_[k].im - x[k].im * grad_[k].re)};
      unc[k] *= 1.0f - 0.5f * mu * power(x[k]);
    }
    // Gradient constraint: only the first 256 lags belong to this partition.
    fft.inverse();
    std::span<float> lags = fft.time();
    for (std::size_t i = 0; i < kBlock; ++i) lags[i] *= kInvN;
    std::fill(lags.begin() + kBlock, lags.end(), 0.0f);
    fft.forward();
    Complex* w = w_.data() + p * kBins;
    const std::span<const Complex> step = fft.spectrum();
    for (std::size_t k = 0; k < kBins; ++k) {
      w[k].re += step[k].re;
      w[k].im += step[k].im;
      unc[k] = kA2 * unc[k] + (1.0f - kA2) * power(w[k]);
    }
  }
}

}  // namespace tarlumen::pitch
