// Playback-leak rejection: reference rings, correlation search, band spectra and the learned
// per-band leak levels. Runs on the analysis thread; nothing here allocates after construction
// except the rare "[FIX] " debug records.
#include "tarlumen/pitch/playback.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "tarlumen/core/log.hpp"
#include "tarlumen/core/text.hpp"
#include "simd.hpp"

namespace tarlumen::pitch {

namespace playback {

namespace {

// Decides whether a microphone window holds only leaked playback. push_reference fills four
// decimated rings; check_frame decimates the window into mic_ and slides it over them with
// correlate. A strong match rejects at once. Otherwise a quiet frame goes to check_spectrum, which
// compares band energies at the best lag with leak levels learned from earlier frames and then
// updates those levels. The reference has to be pushed before the frames that may contain it,
// since rings without nonzero samples reject nothing.
constexpr std::string_view kTarget = "tarlumen_pitch::playback";

// Dot product with 16 independent partial sums so the SIMD lanes stay busy; this loop is where
// the leak search spends its time (up to 4 x 1245 x 256 products per frame).
TARLUMEN_CPU_CLONES float dot(const float* a, const float* b, std::size_t n) {
  std::size_t i = 0;
#if TARLUMEN_VECTOR_EXTENSIONS
  using Lanes = float __attribute__((vector_size(32)));
  Lanes s0 = {}, s1 = {};
  for (; i + 16 <= n; i += 16) {
    // memcpy loads eight floats without the 32-byte alignment that reading through a Lanes pointer
    // would need; correlate passes w + g, which can start at any offset.
    Lanes a0, a1, b0, b1;
    std::memcpy(&a0, a + i, sizeof a0);
    std::memcpy(&a1, a + i + 8, sizeof a1);
    std::memcpy(&b0, b + i, sizeof b0);
    std::memcpy(&b1, b + i + 8, sizeof b1);
    s0 += a0 * b0;
    s1 += a1 * b1;
  }
  const Lanes s = s0 + s1;
  float lanes[8];
  std::memcpy(lanes, &s, sizeof lanes);
#else
  float lanes[8] = {};
  float high[8] = {};
  for (; i + 16 <= n; i += 16) {
    for (std::size_t k = 0; k < 8; ++k) {
      lanes[k] += a[i + k] * b[i + k];
      high[k] += a[i + 8 + k] * b[i + 8 + k];
    }
  }
  for (std::size_t k = 0; k < 8; ++k) lanes[k] += high[k];
#endif
  // Both branches add the lanes in this same order, because float addition is not associative.
  // With n = 256 the tail loop below has nothing left; with n = 70 it adds the last 6 products.
  float total = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
  for (; i < n; ++i) total += a[i] * b[i];
  return total;
}

}  // namespace

// Stores each sample twice, kRingLen apart, so that after the advance the kRingLen entries from
// write_pos on read oldest to newest without a wrap. nonzero counts the nonzero samples held; the
// overwritten value must be read first, and adding before subtracting keeps the count from dipping
// below zero.
void ReferenceRing::append(float value) {
  const bool was_nonzero = samples[write_pos] != 0.0f;
  const bool is_nonzero = value != 0.0f;
  nonzero = nonzero + (is_nonzero ? 1 : 0) - (was_nonzero ? 1 : 0);
  samples[write_pos] = value;
  samples[write_pos + kRingLen] = value;
  write_pos = (write_pos + 1) % kRingLen;
}

// Scores mic against positions of the reference by the squared correlation coefficient, so
// polarity and gain drop out. mic must have its mean removed and mic_energy must be its positive
// sum of squares, as prepare_mic leaves them; only then can dot use the raw reference without
// subtracting its mean. lag is an offset into ring_window, not a delay: the largest offset is the
// most recent.
Correlation correlate(std::span<const float> mic, float mic_energy, std::span<const float> ring_window,
                      float level_dbfs, bool recent_leak) {
  Correlation result;
  const std::size_t n = mic.size();
  if (n == 0 || n > ring_window.size()) return result;
  const std::size_t newest = ring_window.size() - n;
  const float* w = ring_window.data();
  const double count = static_cast<double>(n);
  const bool quiet_level = level_dbfs < kQuietDbfs;

  double sum = 0.0;
  double sum_sq = 0.0;
  for (std::size_t i = newest; i < newest + n; ++i) {
    sum += w[i];
    sum_sq += static_cast<double>(w[i]) * w[i];
  }
  bool weak = false;
  // Walks from the newest position to the oldest; decrementing inside the condition lets the
  // unsigned g reach 0 without wrapping. A ring window of 10 with n = 4 gives newest = 6 and tries
  // g = 6 down to 0.
  for (std::size_t g = newest + 1; g-- > 0;) {
    if (g != newest) {
      // Slide one step back in time: w[g] enters, w[g + n] leaves.
      const double in = w[g];
      const double out = w[g + n];
      sum += in - out;
      sum_sq += in * in - out * out;
    }
    // A sum of squared deviations, not divided by count, so it has the same scale as mic_energy. A
    // nearly constant stretch is skipped because the score would divide by almost zero.
    const double variance = sum_sq - sum * sum / count;
    if (variance < 1e-10) continue;
    const float c = dot(mic.data(), w + g, n);
    const float score = (c * c) / (static_cast<float>(variance) * mic_energy);
    const bool quiet = static_cast<double>(mic_energy) < 0.01 * variance && quiet_level;
    if (score > result.score) {
      result.score = score;
      result.lag = g;
    }
    // The limits are squared correlations: 0.9409 is 0.97, 0.6724 is 0.82 and 0.36 below is 0.6.
    // The lower ones need a quiet frame whose energy is under 1 % of the reference's, that is 20
    // dB down.
    if (score >= (quiet ? 0.6724f : 0.9409f)) {
      result.verdict = Verdict::Strong;
      return result;
    }
    // A weak hit does not end the search, since an older position may still match strongly.
    if (quiet && score >= 0.36f && recent_leak) weak = true;
  }
  result.verdict = weak ? Verdict::Weak : Verdict::None;
  return result;
}

BandAnalyser::BandAnalyser() {
  for (std::size_t i = 0; i < kBandFftLen; ++i) {
    hann_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                       static_cast<double>(kBandFftLen)));
  }
  // If the transform cannot be created, band_energies returns zeros; check_spectrum then finds 0
  // >= 0 in its loudness test and returns false before it learns anything.
  if (auto fft = RealFft::create(kBandFftLen)) fft_.emplace(std::move(*fft));
}

BandEnergies BandAnalyser::band_energies(std::span<const float> block) {
  BinPowers unused;
  return band_energies(block, unused);
}

// Takes the last kBandFftLen samples of the block and zero-pads a shorter one. Only bins between
// the outer band edges are written, so a caller that reads the whole array has to clear it first,
// as check_spectrum does.
BandEnergies BandAnalyser::band_energies(std::span<const float> block, BinPowers& bins) {
  BandEnergies bands{};
  if (!fft_) return bands;
  const std::size_t take = std::min(block.size(), kBandFftLen);
  const std::span<const float> tail = block.last(take);
  const std::span<float> time = fft_->time();
  for (std::size_t i = 0; i < take; ++i) time[i] = tail[i] * hann_[i];
  std::fill(time.begin() + static_cast<std::ptrdiff_t>(take), time.end(), 0.0f);
  fft_->forward();
  const std::span<const Complex> spectrum = fft_->spectrum();
  for (std::size_t b = 0; b < kBands; ++b) {
    double energy = 0.0;
    for (std::size_t k = kBandEdges[b]; k < kBandEdges[b + 1]; ++k) {
      const double power = static_cast<double>(spectrum[k].re) * spectrum[k].re +
                           static_cast<double>(spectrum[k].im) * spectrum[k].im;
      bins[k] = static_cast<float>(power);
      energy += power;
    }
    bands[b] = static_cast<float>(energy);
  }
  return bands;
}

namespace {

// A band learns only where the reference has a meaningful part of its power.
bool learns(float ref, double ref_total) { return ref >= 0.001 * ref_total && ref >= 1e-12f; }

}  // namespace

// Pearson correlation of the two log10 power spectra. A constant gain becomes an offset in the
// logarithm and drops out, so a leak far below the reference can still score near 1. The result is
// 0 when fewer than three bins remain or either spectrum is flat.
double spectrum_shape_correlation(const BinPowers& mic, double mic_total, const BinPowers& ref, double ref_total) {
  constexpr std::size_t first = kBandEdges.front();
  constexpr std::size_t last = kBandEdges.back();
  // Each floor is a millionth of that side's mean bin power: ref_total = 1000 over 100 bins gives
  // 1e-5, and mic_total = 5 then gives 5e-8. A bin is dropped only when both sides lie below their
  // floors.
  const double ref_floor = 1e-6 * ref_total / static_cast<double>(last - first);
  const double mic_floor = ref_total > 0.0 ? ref_floor * mic_total / ref_total : 0.0;
  double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
  double count = 0.0;
  for (std::size_t k = first; k < last; ++k) {
    if (ref[k] < ref_floor && mic[k] < mic_floor) continue;
    const double x = std::log10(std::max(static_cast<double>(mic[k]), 1e-30));
    const double y = std::log10(std::max(static_cast<double>(ref[k]), 1e-30));
    sx += x;
    sy += y;
    sxx += x * x;
    syy += y * y;
    sxy += x * y;
    count += 1.0;
  }
  if (count < 3.0) return 0.0;
  const double vx = sxx - sx * sx / count;
  const double vy = syy - sy * sy / count;
  if (!(vx > 1e-12 && vy > 1e-12)) return 0.0;
  return (sxy - sx * sy / count) / std::sqrt(vx * vy);
}

}  // namespace playback

using namespace playback;

PlaybackLeakDetector::PlaybackLeakDetector(std::uint32_t rate, std::size_t window) : rate_(rate) {
  mic_.reserve(std::max<std::size_t>(window, 1));
}

void PlaybackLeakDetector::push_reference(std::span<const float> interleaved, std::size_t frames,
                                          std::uint32_t rate) {
  if (rate < kRate || frames == 0) return;
  frames = std::min(frames, interleaved.size() / 2);
  for (std::size_t f = 0; f < frames; ++f) {
    const float l = interleaved[2 * f];
    const float r = interleaved[2 * f + 1];
    // These positions are the Channel indices into rings_ and kNames, so the orders must agree.
    // The four rings are fed from the same frames, which lets check_spectrum apply a lag found in
    // one of them to left and right.
    const float values[4] = {(l + r) * 0.5f, (l - r) * 0.5f, l, r};  // mid, side, left, right
    for (std::size_t ch = 0; ch < 4; ++ch) {
      float out = 0.0f;
      if (rings_[ch].decimator.push(values[ch], rate, out)) rings_[ch].append(out);
    }
  }
}

bool PlaybackLeakDetector::prepare_mic(std::span<const float> window, float& energy) {
  energy = 0.0f;
  if (rate_ < kRate) return false;
  // l + r and l - r are both zero only when l and r are, so mid and side answer for all four
  // rings.
  if (rings_[Mid].nonzero == 0 && rings_[Side].nonzero == 0) return false;
  mic_.clear();
  Decimator decimator;
  for (float x : window) {
    float out = 0.0f;
    // mic_ has room for a whole window and the decimated window is never longer.
    if (decimator.push(x, rate_, out) && mic_.size() < mic_.capacity()) mic_.push_back(out);
  }
  const std::size_t n = mic_.size();
  if (n < 64 || n > kRingLen) return false;
  double mean = 0.0;
  for (float v : mic_) mean += v;
  const float m = static_cast<float>(mean / static_cast<double>(n));
  for (float& v : mic_) {
    v -= m;
    energy += v * v;
  }
  // correlate divides by this energy, so a window that is silent once its mean is gone stops here.
  return energy >= 1e-12f;
}

// Judges the frame with the gains learned so far and only then updates them, so the result does
// not depend on what this frame teaches. up_step and down_step limit how many dB a known band gain
// may move per call.
bool PlaybackLeakDetector::check_spectrum(float best_score, std::uint64_t best_lag, float up_step,
                                          float down_step) {
  if (!(best_score > 0.0f)) return false;
  const std::size_t n = mic_.size();
  BinPowers mic_bins{};
  BinPowers ref_bins{};
  BinPowers right_bins{};
  const BandEnergies mic = bands_.band_energies(mic_, mic_bins);
  BandEnergies ref = bands_.band_energies(rings_[Left].window().subspan(best_lag, n), ref_bins);
  const BandEnergies right = bands_.band_energies(rings_[Right].window().subspan(best_lag, n), right_bins);
  for (std::size_t b = 0; b < kBands; ++b) ref[b] += right[b];
  for (std::size_t k = 0; k < ref_bins.size(); ++k) ref_bins[k] += right_bins[k];

  double mic_total = 0.0;
  double ref_total = 0.0;
  for (std::size_t b = 0; b < kBands; ++b) {
    mic_total += mic[b];
    ref_total += ref[b];
  }
  if (mic_total >= 0.01 * ref_total) return false;  // too loud to be only leakage

  bool leak = false;
  bool any_calibrated = false;
  for (std::uint16_t count : gain_count_) any_calibrated = any_calibrated || count >= 10;
  if (any_calibrated) {
    double residual = 0.0;
    for (std::size_t b = 0; b < kBands; ++b) {
      // Nearest calibrated band; the lower one wins a tie because it is found first.
      std::size_t nearest = b;
      std::size_t distance = kBands;
      for (std::size_t c = 0; c < kBands; ++c) {
        if (gain_count_[c] < 10) continue;
        const std::size_t d = c > b ? c - b : b - c;
        if (d < distance) {
          distance = d;
          nearest = c;
        }
      }
      // The 4.5 dB margin allows about 2.82 times the learned leak. With a gain of -30 dB and ref
      // = 1000 the expected power is 2.82: mic = 4 leaves 1.18, within 30 % of 4, and is a leak;
      // mic = 5 leaves 2.18, more than 1.5, and is not.
      const double expected = std::pow(10.0, (gain_db_[nearest] + 4.5) / 10.0) * ref[b];
      residual += std::max(static_cast<double>(mic[b]) - expected, 0.0);
    }
    leak = residual <= 0.3 * mic_total;
  }

  if (best_score >= 0.09f) {
    // A voice over music is as quiet as leakage and no correlation explains it either; only the
    // shape of the spectrum tells the two apart. Without that gate the gains climb to the voice's
    // level and the voice itself is rejected.
    const bool may_rise = spectrum_shape_correlation(mic_bins, mic_total, ref_bins, ref_total) >= kMinShapeCorrelation;
    for (std::size_t b = 0; b < kBands; ++b) {
      if (!learns(ref[b], ref_total)) continue;
      const float measured = static_cast<float>(10.0 * std::log10(std::max(static_cast<double>(mic[b]) / ref[b], 1e-12)));
      // Without a matching shape a known gain may still fall, but it cannot rise, and a band gets
      // no first measurement.
      if (!may_rise && (gain_count_[b] == 0 || measured > gain_db_[b])) continue;
      if (gain_count_[b] == 0) {
        gain_db_[b] = measured;
      } else if (measured > gain_db_[b]) {
        gain_db_[b] = std::min(measured, gain_db_[b] + up_step);
      } else {
        gain_db_[b] = std::max(measured, gain_db_[b] - down_step);
      }
      // The count stops at its 16-bit maximum; wrapping to 0 would make the band uncalibrated
      // again and repeat the record below.
      if (gain_count_[b] < 65535) gain_count_[b] += 1;
      if (gain_count_[b] == 10) {
        log::debug(kTarget, "[FIX] playback leak level measured",
                   {{"band", static_cast<std::uint64_t>(b)}, {"gain_db", gain_db_[b]}});
      }
    }
  }
  return leak;
}

// Counts the rejection and returns true so callers can return it directly. Only the first and each
// 500th are logged, and the gains text is built only when debug logging is on. found is 0 for a
// strong match, 1 for a weak one and 2 for the spectrum.
bool PlaybackLeakDetector::reject(std::string_view channel, int found, float level_dbfs) {
  rejections_ += 1;
  if ((rejections_ == 1 || rejections_ % 500 == 0) && log::enabled(log::Level::Debug, kTarget)) {
    std::string gains = "[";
    for (std::size_t b = 0; b < kBands; ++b) {
      if (b > 0) gains += ", ";
      gains += text::format_f64(gain_db_[b]);
    }
    gains += "]";
    log::debug(kTarget, "[FIX] playback rejected on microphone input",
               {{"frames", rejections_},
                {"channel", channel},
                {"found", found},
                {"dbfs", level_dbfs},
                {"leak_db", gains}});
  }
  return true;
}

bool PlaybackLeakDetector::check_frame(std::span<const float> window, float level_dbfs, std::uint64_t clock) {
  float energy = 0.0f;
  if (!prepare_mic(window, energy)) return false;

  // A weak match counts only up to one window length after the last strong one, at no more than 3
  // dB above its level. With a 2048-sample window and a strong match at clock 10000, clock 12048
  // still qualifies and 12049 does not.
  bool recent = false;
  if (last_leak_) {
    const std::uint64_t age = clock > last_leak_->position ? clock - last_leak_->position : 0;
    recent = age <= window.size() && level_dbfs <= last_leak_->level_dbfs + 3.0f;
  }

  static constexpr Channel kMidOnly[] = {Mid};
  static constexpr Channel kAll[] = {Mid, Left, Right, Side};
  static constexpr std::string_view kNames[] = {"mid", "side", "left", "right"};
  const bool stereo_quiet = rings_[Side].nonzero > 0 && level_dbfs < kQuietDbfs;
  const std::span<const Channel> channels = stereo_quiet ? std::span<const Channel>(kAll) : std::span<const Channel>(kMidOnly);

  float best_score = 0.0f;
  std::uint64_t best_lag = 0;
  bool best_set = false;
  std::optional<Channel> weak;
  for (Channel ch : channels) {
    if (rings_[ch].nonzero == 0) continue;
    const Correlation c = correlate(mic_, energy, rings_[ch].window(), level_dbfs, recent);
    if (!best_set || c.score > best_score) {
      best_score = c.score;
      best_lag = c.lag;
      best_set = true;
    }
    if (c.verdict == Verdict::Strong) {
      // Only a strong match renews last_leak_, so weak matches cannot prolong their own time
      // limit. Returning here also means that strongly matched frames teach no gains.
      last_leak_ = LastLeak{clock, level_dbfs};
      return reject(kNames[ch], 0, level_dbfs);
    }
    if (c.verdict == Verdict::Weak) weak = ch;
  }

  if (!weak) {
    if (level_dbfs >= kQuietDbfs) return false;
    if (check_spectrum(best_score, best_lag, 0.02f, 0.5f)) return reject("spectrum", 2, level_dbfs);
    return false;
  }
  // The frame is rejected either way; the call still matters because it updates the gains and
  // decides which reason is reported.
  if (check_spectrum(best_score, best_lag, 0.02f, 0.5f)) return reject("spectrum", 2, level_dbfs);
  return reject(kNames[*weak], 1, level_dbfs);
}

// Updates the band gains only: the verdict and the result of check_spectrum are dropped, and
// neither last_leak_ nor the rejection count changes.
void PlaybackLeakDetector::learn_quiet_frame(std::span<const float> window, float level_dbfs,
                                             std::uint64_t /*clock*/) {
  float energy = 0.0f;
  if (!prepare_mic(window, energy)) return;
  const Correlation c = correlate(mic_, energy, rings_[Mid].window(), level_dbfs, false);
  check_spectrum(c.score, c.lag, 0.1f, 0.1f);
}

}  // namespace tarlumen::pitch
