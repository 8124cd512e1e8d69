// The analyzer: a sliding window over the microphone stream that yields one PitchFrame per hop.
// Per frame: level, noise gate (over the window and over the hop at its centre, where the
// frame's time lies), detector, confidence threshold, playback-leak check, then the
// pitch smoother, whose output runs one hop late so every frame keeps its own window's time.
// In front of it the echo canceller removes the played music from the microphone once it knows
// the music's delay; level, gate and detector then read the cleaned window, the leak check the
// window as it was heard.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tarlumen/pitch/detector.hpp"
#include "tarlumen/pitch/echo_canceller.hpp"
#include "tarlumen/pitch/playback.hpp"

namespace tarlumen::pitch {

struct AnalyzerConfig {
  std::uint64_t hop = 480;
  float noise_gate_dbfs = -50.0f;
  float confidence_threshold = 0.6f;
  bool smoothing = true;
  bool echo_cancel = true;  // cancel the played music in the microphone once its delay is known
};

struct PitchFrame {
  std::optional<float> hz;  // present exactly when the frame is voiced
  double time_s = 0.0;      // window centre on the analyzer's sample clock
  float clarity = 0.0f;
  float level_dbfs = 0.0f;
};

// Octave-jump folding and a three-frame median in the MIDI domain.
class PitchSmoother {
 public:
  // The smoothed value of the previous push (the middle of the three-entry history).
  std::optional<float> push(bool voiced, float midi);
  void reset() { *this = PitchSmoother{}; }

  const std::optional<float>& reference() const { return reference_; }
  const std::array<std::optional<float>, 3>& history() const { return history_; }

 private:
  std::array<std::optional<float>, 3> history_{};  // oldest first
  std::optional<float> reference_;
  std::uint8_t octave_jumps_ = 0;
  std::uint8_t unvoiced_run_ = 0;
};

class Analyzer {
 public:
  Analyzer(std::unique_ptr<Detector> detector, const AnalyzerConfig& config);

  // Emits zero or more frames, in time order, synchronously into sink(const PitchFrame&).
  // The echo canceller cleans the input first (it passes it through unchanged until it knows
  // the music's delay); the detector sees the cleaned samples.
  template <typename Sink>
  void process(std::span<const float> input, Sink&& sink) {
    while (!input.empty()) {
      const std::span<const float> raw = input.first(std::min(input.size(), echo::kPiece));
      std::span<const float> piece = echo_.process(raw);
      std::span<const float> raw_piece = raw;
      input = input.subspan(raw.size());
      while (!piece.empty()) {
        const std::size_t n = take(piece, raw_piece);
        piece = piece.subspan(n);
        raw_piece = raw_piece.subspan(n);
        if (fill_ < window_.size()) break;
        if (const std::optional<PitchFrame> out = make_frame()) sink(*out);
      }
    }
  }

  void push_reference(std::span<const float> interleaved, std::size_t frames, std::uint32_t rate) {
    leak_.push_reference(interleaved, frames, rate);
    echo_.push_reference(interleaved, frames, rate);
  }
  void set_noise_gate(float dbfs);
  void set_confidence_threshold(float value);
  void realign(std::uint64_t position);

  float noise_gate_dbfs() const { return noise_gate_dbfs_; }
  float confidence_threshold() const { return confidence_threshold_; }
  std::uint64_t clock() const { return clock_; }
  std::uint64_t hop() const { return hop_; }
  std::size_t window() const { return window_.size(); }
  std::uint32_t sample_rate() const { return rate_; }
  const PlaybackLeakDetector& leak() const { return leak_; }
  const EchoCanceller& echo() const { return echo_; }
  // Confident frames made unvoiced because the canceller had removed most of their level.
  std::uint64_t echo_rejections() const { return echo_rejections_; }

 private:
  std::size_t take(std::span<const float> input, std::span<const float> raw);
  std::optional<PitchFrame> make_frame();

  std::unique_ptr<Detector> detector_;
  std::uint32_t rate_;
  std::vector<float> window_;
  std::vector<float> raw_window_;  // the same samples before echo cancelling, for the leak check
  std::size_t fill_ = 0;
  std::uint64_t clock_ = 0;
  std::uint64_t hop_;
  float noise_gate_dbfs_;
  float confidence_threshold_;
  bool smoothing_;
  PitchSmoother smoother_;
  std::optional<PitchFrame> previous_;
  PlaybackLeakDetector leak_;
  EchoCanceller echo_;
  std::uint64_t echo_rejections_ = 0;
};

}  // namespace tarlumen::pitch
