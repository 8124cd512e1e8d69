// Onset detector for the latency clap test: 1 ms blocks of the raw input; an onset is a block
// louder than -40 dBFS and 12 dB above a slowly following baseline. After an onset it holds off
// for 150 blocks and re-arms only once the level falls below the frozen baseline + 6 dB.
#pragma once

#include <cstdint>
#include <span>

#include "tarlumen/pitch/level.hpp"

namespace tarlumen::pitch {

class OnsetDetector {
 public:
  explicit OnsetDetector(std::uint32_t sample_rate);

  // sink(double time_s, float level_dbfs) for every onset, time = start of the block.
  template <typename Sink>
  void process(std::span<const float> samples, Sink&& sink) {
    for (float x : samples) {
      sum_ += static_cast<double>(x) * x;
      in_block_ += 1;
      samples_seen_ += 1;
      if (in_block_ >= block_len_) {
        double time_s = 0.0;
        float level = 0.0f;
        if (end_block(time_s, level)) sink(time_s, level);
      }
    }
  }

  // Lost input: the clock moves on, the partial block is dropped, the hold-off shortens.
  void skip(std::uint64_t frames);

  std::uint32_t block_len() const { return block_len_; }
  float baseline_dbfs() const { return baseline_; }
  bool armed() const { return armed_; }
  std::uint32_t hold_off() const { return hold_off_; }
  std::uint64_t samples_seen() const { return samples_seen_; }

 private:
  bool end_block(double& time_s, float& level);

  double sum_ = 0.0;
  std::uint64_t samples_seen_ = 0;
  std::uint32_t rate_;
  std::uint32_t block_len_;
  float smoothing_ = 0.005f;
  std::uint32_t in_block_ = 0;
  float baseline_ = -60.0f;
  std::uint32_t hold_off_ = 0;
  bool armed_ = true;
};

}  // namespace tarlumen::pitch
