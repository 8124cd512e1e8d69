// Echo canceller: removes the played music from the microphone before pitch detection, so a
// singer can sing with the song coming out of the loudspeakers.
//
// A partitioned-block frequency-domain adaptive filter (overlap-save, block 256, transform 512,
// P partitions of 256 taps) with the step size of the frequency-domain Kalman filter (Enzner &
// Vary 2006): per bin and partition mu = 0.5 P / (Psi_r + Psi_s), P the filter's uncertainty,
// Psi_r = 0.5 sum_p P |X_p|^2 the expected residual echo, Psi_s the a-priori error power. The
// filter's window starts 128 samples before the bulk delay that echo::DelayEstimator finds.
//
// Timing: the reference is written when it is rendered and reaches the microphone later, so the
// echo estimate of a block can be computed before the block's microphone samples arrive; the
// cleaned output then has no delay of its own. A block whose reference has not arrived yet
// passes through unchanged and is not learned from.
//
// Pass-through: until a delay is known (and always without a reference, or when disabled) the
// output is the input, bit for bit. With a delay but silent music the echo estimate is exactly
// zero, so the output is again the input.
//
// Figures (pitch corpus, scripts/pitch-report): with 12 partitions (64 ms of room) rooms up to
// 200 ms and 0-dB leaks keep >= 0.94 of the voiced frames within 50 cents after 3 s; 40
// partitions measured no better there at 2.7 times the cost. On a noise-like track the filter
// removes 25 dB and more within seconds; on steady synthetic music about 7-10 dB, enough for
// the detector to hear the voice, and the frames whose level the canceller took down by 6 dB
// or more are unvoiced by the analyzer (residual echo in rests).
//
// State: one canceller per device pair (the analysis pipeline's analyzer); the filter, its
// uncertainty and the delay are kept from one song to the next. Everything is allocated by the
// constructor; process() and push_reference() allocate nothing, take no locks and log only when
// the delay is found or changes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarlumen/pitch/echo_delay.hpp"
#include "tarlumen/pitch/fft.hpp"

namespace tarlumen::pitch {

struct EchoConfig {
  std::size_t partitions = 12;  // 256 taps each: 64 ms of room after the bulk delay
  bool enabled = true;
};

namespace echo {
inline constexpr std::size_t kBlock = 256;
inline constexpr std::size_t kFftLen = 2 * kBlock;
inline constexpr std::size_t kBins = kBlock + 1;
inline constexpr std::size_t kLead = 128;       // filter taps before the bulk delay
inline constexpr std::size_t kShiftAt = 32;     // a delay move this large moves the filter window
inline constexpr float kPathModel = 0.9998f;    // random-walk factor A of the echo path
inline constexpr float kClipRms = 3.0f;         // error clipped at this many expected rms
inline constexpr float kMaxStartGain = 10.0f;   // cap of the starting uncertainty (power ratio)
inline constexpr std::size_t kRefRing = 65536;  // reference history at 48 kHz (1.37 s)
inline constexpr std::size_t kPiece = 1024;     // most output samples per process() call
// A confident frame whose cleaned window is this much below the window as heard was mostly the
// music's echo: it is unvoiced (the residual echo of rests otherwise reads as voiced music).
inline constexpr float kExplainedDb = 6.0f;
inline constexpr double kRemovingRatio = 0.89;  // -0.5 dB
inline constexpr double kRemovingSmoothing = 0.01;  // per block
}  // namespace echo

class EchoCanceller {
 public:
  // rate: the microphone's (and analyzer's) rate; the canceller runs only at 48 kHz, other rates
  // pass through.
  explicit EchoCanceller(std::uint32_t rate, const EchoConfig& config = {});

  // Interleaved stereo frames at the output device's rate; the mid channel (l + r) / 2 is the
  // reference, resampled to the microphone's rate when the rates differ.
  void push_reference(std::span<const float> interleaved, std::size_t frames, std::uint32_t rate);

  // Cleans up to echo::kPiece samples (the first kPiece of `mic` when it is longer: the caller
  // loops). Returns `mic` itself while passing through, else the cleaned samples.
  std::span<const float> process(std::span<const float> mic);

  // Lost microphone input of `frames` samples: the microphone's clock moves on, so the delay to
  // the music stays the same; the block under way is dropped.
  void skip(std::uint64_t frames);

  bool active() const { return anchor_.has_value(); }
  std::optional<double> delay() const { return delays_.delay(); }
  const echo::DelayEstimator& delays() const { return delays_; }
  std::size_t partitions() const { return partitions_; }
  // Blocks cleaned with the filter, and blocks that passed through because their reference had
  // not arrived in time.
  std::uint64_t blocks_cleaned() const { return cleaned_; }
  std::uint64_t blocks_late() const { return late_; }
  // The filter removes echo at its delay (the cleaned power at least 0.5 dB below the heard).
  bool removing() const { return heard_power_ > 1e-12 && cleaned_power_ < echo::kRemovingRatio * heard_power_; }

 private:
  void push_mid(float x);
  float ref_at(std::int64_t index) const;
  void follow_delay(bool changed);
  void shift_taps(std::int64_t by);
  void begin_block();
  void end_block();
  void spectrum_of_segment(std::int64_t start, Complex* out);

  bool enabled_;
  std::uint32_t rate_;
  std::size_t partitions_;
  echo::DelayEstimator delays_;
  std::optional<RealFft> fft_;

  // Reference at the microphone's rate: a ring of the newest kRefRing samples.
  std::vector<float> ref_;
  std::uint64_t ref_count_ = 0;
  // Resampling of the reference (linear interpolation) when the output rate differs.
  std::uint32_t ref_rate_ = 0;
  double ref_phase_ = 0.0;
  float ref_prev_ = 0.0f;

  std::uint64_t mic_count_ = 0;
  // Filter window: microphone sample m is modelled from reference samples m - anchor - tap.
  std::optional<std::int64_t> anchor_;
  std::optional<std::int64_t> pending_anchor_;  // takes effect at the next block boundary
  std::int64_t pending_shift_ = 0;              // ... with this shift of the taps (drift)

  // Per block.
  std::size_t pos_ = 0;     // samples of the current block done
  bool predicted_ = false;  // the current block has an echo estimate
  std::int64_t block_ref_ = 0;      // reference index of the current block's first tap-0 sample
  std::int64_t fdl_ref_ = INT64_MIN; // block_ref_ the delay line was built for
  std::vector<float> echo_;         // echo estimate of the current block
  std::vector<float> err_;          // microphone minus echo, the current block
  std::vector<float> out_;          // output of one process() call

  // Filter state, partition-major: [p * kBins + k].
  std::vector<Complex> w_;
  std::vector<Complex> x_;  // delay line of reference spectra, x_[p] is block (now - p)
  std::size_t x_head_ = 0;  // x_ index of partition 0
  std::vector<float> uncertainty_;
  std::vector<float> near_power_;  // Psi_s per bin
  std::vector<Complex> grad_;
  std::vector<float> taps_;  // scratch for shifting the filter in time
  float err_power_ = -1.0f;        // expected error power of a sample (negative: not yet known)
  double mic_power_ = 0.0;         // slow averages for the starting uncertainty
  double ref_power_ = 0.0;
  bool uncertainty_set_ = false;
  std::uint64_t last_changes_ = 0;
  // Slow powers (about 0.5 s) of the microphone and of the cleaned signal in cleaned blocks:
  // while the cleaned one is clearly lower the filter is removing echo at its delay.
  double heard_power_ = 0.0;
  double cleaned_power_ = 0.0;  // delays_.changes() when last followed
  std::uint64_t cleaned_ = 0;
  std::uint64_t late_ = 0;
};

}  // namespace tarlumen::pitch
