// PHAT delay estimation for the echo canceller (see echo_delay.hpp). The smoothed cross-spectrum
// is kept on the lag axis of the newest estimate: when the offset between the two stream counts
// moves between estimates (the reference arrives in pieces of varying size), the smoothed
// spectrum is turned by the same number of samples before the new one is added.
#include "tarlumen/pitch/echo_delay.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace tarlumen::pitch::echo {

namespace {

constexpr std::size_t kRefRing = kCorrelationLen;  // decimated reference values kept
constexpr std::size_t kMicRing = kMicFrame;
constexpr std::size_t kSearch = kCorrelationLen - kMicFrame;  // lags 0 ... 6144 (768 ms)
constexpr std::size_t kPeakGuard = 4;                          // lags beside the peak left out of the rms
constexpr int kSettleEstimates = 3;

}  // namespace

Decimator::Decimator() {
  // Bilinear transform of the two Butterworth pole pairs (Q = 0.5412, 1.3066) at 3.2 kHz.
  constexpr double kQ[2] = {0.54119610, 1.30656296};
  const double w = 2.0 * std::numbers::pi * 3200.0 / 48000.0;
  for (int i = 0; i < 2; ++i) {
    const double alpha = std::sin(w) / (2.0 * kQ[i]);
    const double a0 = 1.0 + alpha;
    const double c = std::cos(w);
    sections[i].b0 = static_cast<float>((1.0 - c) / 2.0 / a0);
    sections[i].b1 = static_cast<float>((1.0 - c) / a0);
    sections[i].b2 = sections[i].b0;
    sections[i].a1 = static_cast<float>(-2.0 * c / a0);
    sections[i].a2 = static_cast<float>((1.0 - alpha) / a0);
  }
}

float Decimator::push(float x) {
  float v = std::isfinite(x) ? x : 0.0f;
  for (Section& s : sections) {
    const float y = s.b0 * v + s.z1;
    s.z1 = s.b1 * v - s.a1 * y + s.z2;
    s.z2 = s.b2 * v - s.a2 * y;
    v = y;
  }
  return v;
}

DelayEstimator::DelayEstimator()
    : hann_(kMicFrame),
      ref_(2 * kRefRing, 0.0f),
      mic_(2 * kMicRing, 0.0f),
      ref_spectrum_(kCorrelationLen / 2 + 1),
      smoothed_(kCorrelationLen / 2 + 1) {
  auto fft = RealFft::create(kCorrelationLen);
  if (!fft) std::abort();  // a power-of-two length: only memory exhaustion fails, which ends the process
  fft_.emplace(std::move(*fft));
  for (std::size_t i = 0; i < kMicFrame; ++i) {
    hann_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / kMicFrame));
  }
}

void DelayEstimator::push_reference(float x) {
  const float y = ref_decimator_.push(x);
  if (ref_count_++ % kDecimation != 0) return;
  const std::size_t p = ref8_ % kRefRing;
  ref_[p] = y;
  ref_[p + kRefRing] = y;
  ++ref8_;
}

std::optional<DelayEstimate> DelayEstimator::push_mic(float x) {
  const float y = mic_decimator_.push(x);
  if (mic_count_++ % kDecimation != 0) return std::nullopt;
  const std::size_t p = mic8_ % kMicRing;
  mic_[p] = y;
  mic_[p + kMicRing] = y;
  ++mic8_;
  if (mic8_ < next_estimate_) return std::nullopt;
  next_estimate_ = mic8_ + kEstimateEvery;
  std::optional<DelayEstimate> e = estimate();
  if (e) accept(*e);
  return e;
}

void DelayEstimator::skip_mic(std::uint64_t frames) {
  if (frames == 0) return;
  mic_count_ += frames;
  mic8_ = (mic_count_ + kDecimation - 1) / kDecimation;  // values at 48-kHz indices 0, 6, 12 ... before mic_count_
  mic_decimator_ = Decimator{};
  next_estimate_ = mic8_ + kMicFrame;
}

std::optional<DelayEstimate> DelayEstimator::estimate() {
  if (ref8_ < kMicFrame) return std::nullopt;
  // While the reference is shorter than the span (the stream has just begun) only the lags at
  // which it is whole are searched: the edge of the zeros before it makes peaks of its own.
  const std::size_t search = static_cast<std::size_t>(std::min<std::uint64_t>(kSearch, ref8_ - kMicFrame));
  RealFft& fft = *fft_;
  // Reference: the newest 8192 values, oldest first (zeros before the stream began).
  const float* ref = ref_.data() + ref8_ % kRefRing;
  double ref_energy = 0.0;
  std::span<float> t = fft.time();
  for (std::size_t i = 0; i < kCorrelationLen; ++i) {
    t[i] = ref[i];
    ref_energy += static_cast<double>(ref[i]) * ref[i];
  }
  if (ref_energy < 1e-9) return std::nullopt;  // no music: nothing to learn the delay from
  fft.forward();
  std::copy_n(fft.spectrum().data(), ref_spectrum_.size(), ref_spectrum_.data());
  // Microphone: the newest 256 ms, Hann-windowed, at the end of the span.
  const float* mic = mic_.data() + mic8_ % kMicRing;
  double mic_energy = 0.0;
  std::fill(t.begin(), t.end(), 0.0f);
  for (std::size_t i = 0; i < kMicFrame; ++i) {
    t[kSearch + i] = hann_[i] * mic[i];
    mic_energy += static_cast<double>(mic[i]) * mic[i];
  }
  if (mic_energy < 1e-9) return std::nullopt;
  fft.forward();

  // Lag tau of the correlation belongs to the delay (mic8 - ref8) + tau at 8 kHz.
  const std::int64_t offset = static_cast<std::int64_t>(mic8_) - static_cast<std::int64_t>(ref8_);
  const std::span<Complex> m = fft.spectrum();
  const double step = 2.0 * std::numbers::pi / static_cast<double>(kCorrelationLen);
  const std::int64_t moved = have_smoothed_ ? offset - smoothed_offset_ : 0;
  const std::int64_t turn = moved % static_cast<std::int64_t>(kCorrelationLen);
  for (std::size_t k = 0; k < smoothed_.size(); ++k) {
    // Cross-spectrum M * conj(R): its inverse is sum_i m[i] r[i - tau].
    const float re = m[k].re * ref_spectrum_[k].re + m[k].im * ref_spectrum_[k].im;
    const float im = m[k].im * ref_spectrum_[k].re - m[k].re * ref_spectrum_[k].im;
    Complex s = smoothed_[k];
    if (!have_smoothed_) {
      s = {re, im};
    } else {
      if (turn != 0) {
        // The old lags move by -moved: multiply by e^{+j 2 pi k moved / N}.
        const double a = step * static_cast<double>((static_cast<std::int64_t>(k) * turn) %
                                                    static_cast<std::int64_t>(kCorrelationLen));
        const float c = static_cast<float>(std::cos(a));
        const float sn = static_cast<float>(std::sin(a));
        s = {s.re * c - s.im * sn, s.re * sn + s.im * c};
      }
      s = {kSpectrumSmoothing * s.re + (1.0f - kSpectrumSmoothing) * re,
           kSpectrumSmoothing * s.im + (1.0f - kSpectrumSmoothing) * im};
    }
    smoothed_[k] = s;
    // Phase transform: every frequency weighs the same.
    const float mag = std::sqrt(s.re * s.re + s.im * s.im);
    m[k] = mag > 1e-20f ? Complex{s.re / mag, s.im / mag} : Complex{0.0f, 0.0f};
  }
  have_smoothed_ = true;
  smoothed_offset_ = offset;
  if (smoothed_count_ < kSettleEstimates) smoothed_count_ += 1;
  m[0] = {0.0f, 0.0f};  // no DC
  fft.inverse();

  const std::span<const float> c = fft.time();
  std::size_t best = 0;
  for (std::size_t tau = 1; tau <= search; ++tau) {
    if (std::fabs(c[tau]) > std::fabs(c[best])) best = tau;
  }
  double rest = 0.0;
  std::size_t rest_count = 0;
  for (std::size_t tau = 0; tau <= search; ++tau) {
    if (tau + kPeakGuard >= best && tau <= best + kPeakGuard) continue;
    rest += static_cast<double>(c[tau]) * c[tau];
    ++rest_count;
  }
  const double rms = std::sqrt(rest / static_cast<double>(std::max<std::size_t>(rest_count, 1)));
  // Music of steady tones correlates at more than one lag. While the accepted delay still has a
  // peak of its own, it stays the estimate: another lag wins only once that peak has faded
  // (a real change of the delay), not by being higher for a moment.
  if (accepted_) {
    const std::int64_t current = std::llround(*accepted_ / static_cast<double>(kDecimation)) - offset;
    if (current >= 1 && current + 1 <= static_cast<std::int64_t>(search)) {
      std::size_t local = static_cast<std::size_t>(current);
      for (std::size_t tau = local - 1; tau <= static_cast<std::size_t>(current) + 1; ++tau) {
        if (std::fabs(c[tau]) > std::fabs(c[local])) local = tau;
      }
      if (rms > 0.0 && std::fabs(c[local]) / rms >= kMinConfidence) best = local;
    }
  }
  const double peak = std::fabs(c[best]);
  const double confidence = rms > 0.0 ? peak / rms : 0.0;
  // A single frame's phase spectrum is noisy: decide only once a few frames are smoothed in.
  if (confidence < kMinConfidence || smoothed_count_ < kSettleEstimates) return std::nullopt;
  // Parabolic interpolation of the peak.
  double frac = 0.0;
  if (best > 0 && best < search) {
    const double a = std::fabs(c[best - 1]);
    const double b = peak;
    const double d = std::fabs(c[best + 1]);
    const double den = a - 2.0 * b + d;
    if (den < 0.0) frac = std::clamp(0.5 * (a - d) / den, -0.5, 0.5);
  }
  const double delay8 = static_cast<double>(offset) + static_cast<double>(best) + frac;
  return DelayEstimate{delay8 * static_cast<double>(kDecimation), confidence};
}

bool DelayEstimator::accept(const DelayEstimate& e) {
  if (accepted_ && std::fabs(e.delay - *accepted_) <= kSameDelay) {
    // The same delay: follow it slowly (drift), forget a pending change.
    *accepted_ += 0.25 * (e.delay - *accepted_);
    accepted_confidence_ = e.confidence;
    pending_.reset();
    pending_count_ = 0;
    return false;
  }
  if (accepted_ && hold_ && e.confidence < kHeldChangeConfidence) {
    pending_.reset();
    pending_count_ = 0;
    return false;
  }
  if (pending_ && std::fabs(e.delay - *pending_) <= kSameDelay) {
    pending_count_ += 1;
    *pending_ += (e.delay - *pending_) / pending_count_;
  } else {
    pending_ = e.delay;
    pending_count_ = 1;
  }
  const int needed = !accepted_ ? kFirstAgreeing : hold_ ? kHeldChangeAgreeing : kChangeAgreeing;
  if (pending_count_ < needed) return false;
  accepted_ = *pending_;
  accepted_confidence_ = e.confidence;
  pending_.reset();
  pending_count_ = 0;
  changes_ += 1;
  return true;
}

}  // namespace tarlumen::pitch::echo
