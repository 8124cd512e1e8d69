// Bulk delay between the played music and the microphone, for the echo canceller: a PHAT-weighted
// cross-correlation (generalised cross-correlation with phase transform, Knapp & Carter 1976) at
// 8 kHz. Every 128 ms a Hann-windowed 256-ms microphone frame is correlated against the last
// 1.024 s of the reference in one 8192-point transform; the cross-spectra are smoothed over
// estimates, so a single frame of voice or of quiet music does not decide the delay.
//
// Clocks: both streams are counted in samples at the canceller's rate (48 kHz) from their first
// sample; a delay D means that microphone sample m hears reference sample m - D. Both are
// decimated by 6 on the same grid (sample 6k at 48 kHz is sample k at 8 kHz), so the delay at
// 8 kHz times 6 is the delay at 48 kHz. The two counts start at different moments, so D is any
// integer; what is searched is 0 ... 768 ms of acoustic delay behind the newest reference value.
//
// Acceptance: a confident estimate (peak / rms of the other lags >= 9; the prototype's 8 let
// a quiet voice over unrelated music through now and then) after three estimates smoothed in;
// the first delay after two agreeing estimates, a change after three (six strong ones while the
// canceller removes echo at the current delay); while the accepted delay keeps a confident peak
// of its own it stays the estimate, so the steady tones of a backing, which correlate at
// several lags, do not move it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tarlumen/pitch/fft.hpp"

namespace tarlumen::pitch::echo {

inline constexpr std::uint32_t kDelayRate = 8000;     // rate of the correlation
inline constexpr std::size_t kDecimation = 6;         // 48 kHz / 8 kHz
inline constexpr std::size_t kCorrelationLen = 8192;  // reference span and transform length (1.024 s)
inline constexpr std::size_t kMicFrame = 2048;        // 256 ms
inline constexpr std::size_t kEstimateEvery = 1024;   // 128 ms of microphone at 8 kHz
inline constexpr double kMinConfidence = 9.0;         // peak over the rms of the other lags
inline constexpr double kSameDelay = 12.0;            // samples at 48 kHz: two estimates agree
inline constexpr int kFirstAgreeing = 2;              // estimates needed for the first delay
inline constexpr int kChangeAgreeing = 3;             // ... and for a change of it
inline constexpr float kSpectrumSmoothing = 0.8f;
// While the canceller removes echo at the accepted delay, another delay needs this confidence
// (a voice over steady chords makes peaks of 10-15 at other lags; a moved path 30 and more).
inline constexpr double kHeldChangeConfidence = 20.0;
inline constexpr int kHeldChangeAgreeing = 6;  // ... in as many estimates in a row (0.77 s)

// Second-order sections of a 4th-order Butterworth low-pass at 3.2 kHz (48 kHz), the
// anti-alias filter in front of taking every 6th sample.
struct Decimator {
  struct Section {
    float b0, b1, b2, a1, a2;  // normalised biquad coefficients
    float z1 = 0.0f;           // transposed direct form II state
    float z2 = 0.0f;
  };
  Decimator();
  // Filters one 48-kHz sample (a non-finite one counts as 0); the caller keeps every 6th output.
  float push(float x);
  Section sections[2];
};

// One estimate of the delay.
struct DelayEstimate {
  double delay = 0.0;       // samples at 48 kHz
  double confidence = 0.0;  // peak / rms of the rest
};

class DelayEstimator {
 public:
  // Makes the transform and the rings once; nothing is allocated afterwards.
  DelayEstimator();

  // One reference sample (the mid channel at 48 kHz).
  void push_reference(float x);
  // One microphone sample at 48 kHz; may run one estimate (every 128 ms once both have history).
  // Returns the estimate when one was made and was confident.
  std::optional<DelayEstimate> push_mic(float x);

  // Lost microphone input: the microphone's count moves on by `frames` (48 kHz); the next
  // estimate waits for a whole frame after the gap.
  void skip_mic(std::uint64_t frames);

  // The accepted delay: after two agreeing confident estimates, changed after three agreeing on
  // another value; small moves within kSameDelay follow the estimates (clock drift).
  std::optional<double> delay() const { return accepted_; }
  double confidence() const { return accepted_confidence_; }
  // Counts of accepted first delays and changes (for logs and tests).
  std::uint64_t changes() const { return changes_; }

  // Hold: the canceller is removing echo at the accepted delay, so another delay is taken only
  // on six strong peaks in a row (a real change makes the old filter add echo instead, which
  // lets go of the hold, or shows a strong, lasting peak at the new delay).
  void set_hold(bool hold) { hold_ = hold; }

  // Feeds an estimate into the acceptance rule; true when the accepted delay was set or moved
  // by more than kSameDelay. Public so that the rule can be tested on its own.
  bool accept(const DelayEstimate& estimate);

 private:
  std::optional<DelayEstimate> estimate();

  std::optional<RealFft> fft_;
  std::vector<float> hann_;
  std::vector<float> ref_;  // ring of kRingLen decimated reference values, mirrored
  std::vector<float> mic_;  // ring of kMicRingLen decimated microphone values, mirrored
  std::vector<Complex> ref_spectrum_;
  std::vector<Complex> smoothed_;
  Decimator ref_decimator_;
  Decimator mic_decimator_;
  std::uint64_t ref_count_ = 0;  // reference samples at 48 kHz
  std::uint64_t mic_count_ = 0;  // microphone samples at 48 kHz
  std::uint64_t ref8_ = 0;       // decimated reference values written
  std::uint64_t mic8_ = 0;       // decimated microphone values written
  std::uint64_t next_estimate_ = kMicFrame;
  bool have_smoothed_ = false;
  int smoothed_count_ = 0;  // estimates smoothed in, up to a few
  std::int64_t smoothed_offset_ = 0;  // mic8 - ref8 when smoothed_ was last updated
  std::optional<double> accepted_;
  double accepted_confidence_ = 0.0;
  std::optional<double> pending_;
  int pending_count_ = 0;
  std::uint64_t changes_ = 0;
  bool hold_ = false;
};

}  // namespace tarlumen::pitch::echo
