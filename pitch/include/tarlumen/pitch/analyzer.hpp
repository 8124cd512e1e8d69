// The analyzer: a sliding window over the microphone stream that yields one PitchFrame per hop.
// Per frame: level, noise gate, detector, confidence threshold, playback-leak check, then the
// pitch smoother, whose output runs one hop late so every frame keeps its own window's time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tarlumen/pitch/detector.hpp"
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
  template <typename Sink>
  void process(std::span<const float> input, Sink&& sink) {
    while (!input.empty()) {
      input = input.subspan(take(input));
      if (fill_ < window_.size()) break;
      if (const std::optional<PitchFrame> out = make_frame()) sink(*out);
    }
  }

  void push_reference(std::span<const float> interleaved, std::size_t frames, std::uint32_t rate) {
    leak_.push_reference(interleaved, frames, rate);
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

 private:
  std::size_t take(std::span<const float> input);
  std::optional<PitchFrame> make_frame();

  std::unique_ptr<Detector> detector_;
  std::uint32_t rate_;
  std::vector<float> window_;
  std::size_t fill_ = 0;
  std::uint64_t clock_ = 0;
  std::uint64_t hop_;
  float noise_gate_dbfs_;
  float confidence_threshold_;
  bool smoothing_;
  PitchSmoother smoother_;
  std::optional<PitchFrame> previous_;
  PlaybackLeakDetector leak_;
};

}  // namespace tarlumen::pitch
