// Mono capture into the capture and monitor rings, and the reader that drains the capture ring.
#include "tarlumen/audio/rt/capture.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tarlumen::audio {

CaptureState::CaptureState(Producer<float> capture, std::optional<Producer<float>> monitor,
                           std::shared_ptr<CaptureStats> stats, std::shared_ptr<BusGains> gains, std::size_t block)
    : capture_(std::move(capture)),
      monitor_(std::move(monitor)),
      stats_(std::move(stats)),
      gains_(std::move(gains)),
      scratch_(std::clamp<std::size_t>(block, 1, max_capture_block), 0.0f) {}

void CaptureState::process(std::span<const float> samples, std::size_t channels) {
  if (channels == 0) return;
  const std::size_t block = scratch_.size();
  // The largest input taken per round, in samples: 512 frames of 2 channels make 1024. A product
  // that would overflow is capped instead.
  const std::size_t chunk_max =
      block > std::numeric_limits<std::size_t>::max() / channels ? std::numeric_limits<std::size_t>::max()
                                                                 : block * channels;
  const float scale = 1.0f / static_cast<float>(channels);
  // Read once, so the blocks of one call agree on whether they are monitored.
  const bool monitor_on = monitor_.has_value() && gains_ && gains_->monitor_on();
  float peak = 0.0f;
  while (samples.size() >= channels) {
    const std::size_t take = std::min(samples.size(), chunk_max);
    const std::size_t n = take / channels;
    const float* in = samples.data();
    for (std::size_t f = 0; f < n; ++f) {
      float sum = 0.0f;
      for (std::size_t c = 0; c < channels; ++c) sum += in[f * channels + c];
      float v = sum * scale;
      // Tested on the average, so one NaN or infinite channel silences that frame and does not
      // reach the peak.
      if (!std::isfinite(v)) v = 0.0f;
      scratch_[f] = v;
      peak = std::max(peak, std::fabs(v));
    }
    const std::span<const float> mono(scratch_.data(), n);
    if (capture_.valid()) {
      // A block goes in whole or not at all. It may wrap around the end of the ring, hence the two
      // runs; without room its frames are counted as an overrun.
      if (auto runs = capture_.write_chunk(n)) {
        std::memcpy(runs->first.data(), mono.data(), runs->first.size_bytes());
        if (!runs->second.empty()) {
          std::memcpy(runs->second.data(), mono.data() + runs->first.size(), runs->second.size_bytes());
        }
        // Committed after both copies, so the reader does not see slots still being filled.
        capture_.commit_written(n);
      } else if (stats_) {
        stats_->overrun_frames.fetch_add(n, std::memory_order_relaxed);
      }
    }
    if (monitor_on) monitor_->push_slice(mono);
    // Counts frames taken from the device, including those the capture ring had no room for.
    if (stats_) stats_->captured.fetch_add(n, std::memory_order_relaxed);
    samples = samples.subspan(take);
    if (take < chunk_max) break;  // the rest is a partial frame
  }
  // The peak of this call alone, not a running maximum.
  if (stats_) stats_->peak.store(peak);
}

CaptureRead CaptureReader::read(std::span<float> out) {
  CaptureRead result;
  const std::uint64_t counter = stats_ ? stats_->overrun_frames.load(std::memory_order_relaxed) : 0;
  // A changed counter means there is a gap in the recording. What is queued is discarded too, so
  // the samples returned do not run across it. With 100 seen, 612 now and 300 queued, 812 frames
  // are reported lost.
  if (counter != seen_overruns_) {
    const std::size_t dropped = ring_.queued();
    ring_.skip(dropped);
    if (counter >= seen_overruns_) {
      const std::uint64_t grown = counter - seen_overruns_;
      result.lost = grown > std::numeric_limits<std::uint64_t>::max() - dropped
                        ? std::numeric_limits<std::uint64_t>::max()
                        : grown + dropped;
    } else {
      // The counter went backwards, so its growth is unknown and just the discarded samples are
      // reported.
      result.lost = dropped;
    }
    seen_overruns_ = counter;
  }
  result.samples = ring_.pop_slice(out);
  return result;
}

}  // namespace tarlumen::audio
