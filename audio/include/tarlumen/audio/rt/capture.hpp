// The capture side of the input stream: CaptureState mixes each input buffer to mono and
// feeds the capture ring (all or nothing, overruns counted) and the monitor ring (what fits);
// CaptureReader is the analysis thread's end of the capture ring, which skips the backlog
// after an overrun and reports it as lost frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tarlumen/audio/rt/ring.hpp"
#include "tarlumen/audio/shared.hpp"

namespace tarlumen::audio {

// The largest mono scratch of the capture side, in frames.
inline constexpr std::size_t max_capture_block = 1'048'576;

class CaptureState {
 public:
  // block: frames of the mono scratch (the engine passes 8192), clamped to 1 .. max_capture_block.
  CaptureState(Producer<float> capture, std::optional<Producer<float>> monitor, std::shared_ptr<CaptureStats> stats,
               std::shared_ptr<BusGains> gains, std::size_t block);
  CaptureState(CaptureState&&) noexcept = default;
  CaptureState& operator=(CaptureState&&) noexcept = default;

  // One interleaved input buffer; real-time safe (no allocation, lock or log).
  void process(std::span<const float> samples, std::size_t channels);

  std::size_t block() const { return scratch_.size(); }

 private:
  Producer<float> capture_;
  std::optional<Producer<float>> monitor_;
  std::shared_ptr<CaptureStats> stats_;
  std::shared_ptr<BusGains> gains_;
  std::vector<float> scratch_;
};

struct CaptureRead {
  std::size_t samples = 0;  // written to the output
  std::uint64_t lost = 0;   // frames lost since the previous read
};

class CaptureReader {
 public:
  CaptureReader(Consumer<float> ring, std::shared_ptr<CaptureStats> stats, std::uint32_t sample_rate)
      : ring_(std::move(ring)), stats_(std::move(stats)), sample_rate_(sample_rate) {}
  CaptureReader(CaptureReader&&) noexcept = default;
  CaptureReader& operator=(CaptureReader&&) noexcept = default;

  CaptureRead read(std::span<float> out);
  std::uint32_t sample_rate() const { return sample_rate_; }

 private:
  Consumer<float> ring_;
  std::shared_ptr<CaptureStats> stats_;
  std::uint64_t seen_overruns_ = 0;
  std::uint32_t sample_rate_ = 0;
};

}  // namespace tarlumen::audio
