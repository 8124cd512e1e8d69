// Resampler: a streaming sample-rate converter for interleaved 32-bit float frames, used by
// the feeder (decoded files and clips to the output rate) and by the analysis pipeline
// (microphone input to 48 kHz). Input of any length is converted in 1024-frame chunks.
//
// The converter trims its own filter lead-in, so its output is time-aligned with the input:
// output_delay() is 0 and callers drop nothing. Frames still inside the filter come out with
// later input or at flush(); over a whole stream exactly ceil(frames_in * out / in) frames
// are emitted. A Resampler belongs to one thread at a time and does not log.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

#include "tarlumen/audio/error.hpp"
#include "tarlumen/audio/shared.hpp"

namespace tarlumen::audio {

inline constexpr std::size_t resample_chunk_frames = 1024;

class Resampler {
 public:
  // Fails with InvalidParam for a zero rate or channel count, with Resample when the
  // converter cannot be created. Equal rates make a pass-through resampler.
  static std::expected<Resampler, AudioError> create(std::uint32_t input_rate, std::uint32_t output_rate,
                                                     std::uint16_t channels);

  Resampler(Resampler&&) noexcept;
  Resampler& operator=(Resampler&&) noexcept;
  ~Resampler();

  // Appends converted samples to `out` (never clears it). The input must hold whole frames;
  // infinite and NaN samples are taken as 0.
  std::expected<void, AudioError> process(std::span<const float> input, std::vector<float>& out);
  // Appends the tail of the stream, so that the stream's total is exact.
  std::expected<void, AudioError> flush(std::vector<float>& out);
  // Forgets the stream: the next input starts a new one.
  void reset();
  // Leading output frames that are converter lead-in rather than signal (0 here).
  std::uint64_t output_delay() const { return 0; }

  std::uint64_t frames_in() const { return frames_in_; }
  std::uint64_t frames_out() const { return frames_out_; }
  std::uint32_t input_rate() const { return input_rate_; }
  std::uint32_t output_rate() const { return output_rate_; }
  std::uint16_t channels() const { return channels_; }
  bool pass_through() const { return converter_ == nullptr; }

 private:
  struct Converter;
  Resampler() = default;
  // Converts one chunk and appends the result to `out`; returns the frames appended.
  std::expected<std::size_t, AudioError> process_chunk(std::span<const float> chunk, std::vector<float>& out);

  std::unique_ptr<Converter> converter_;  // none in pass-through
  std::vector<float> pending_;            // received, not yet converted (< one chunk between calls)
  std::vector<float> output_;             // one chunk's converted samples
  std::uint16_t channels_ = 1;
  std::uint64_t frames_in_ = 0;
  std::uint64_t frames_out_ = 0;
  std::uint32_t input_rate_ = 0;
  std::uint32_t output_rate_ = 0;
};

// Frames a whole stream of `frames` at rate `in` becomes at rate `out`: ceil(frames * out / in),
// saturating at the 64-bit range.
std::uint64_t converted_frames(std::uint64_t frames, std::uint32_t in, std::uint32_t out);

// Converts a whole clip to `target_rate`; the result has ceil(frames * target / rate) frames,
// aligned with the input. A clip already at the target rate is copied.
std::expected<AudioClip, AudioError> resample_clip(const AudioClip& clip, std::uint32_t target_rate);

}  // namespace tarlumen::audio
