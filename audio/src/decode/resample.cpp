// Resampler over libsoxr (high quality, interleaved float). The wrapper owns the chunking:
// input is collected in `pending_` and handed to the converter 1024 frames at a time, so a
// caller may pass blocks of any size. soxr's output starts aligned with its input (it hides
// its own filter lead-in), which is why output_delay() is 0 and flush() only has to push the
// frames still inside the filter out with zero padding until the stream's exact total.
#include "tarlumen/audio/resample.hpp"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tarlumen/core/mul_div.hpp"

namespace tarlumen::audio {

// Converts interleaved float audio from one sample rate to another, either as a stream (create,
// any number of process calls, then flush) or as a whole clip through resample_clip, which runs
// that same sequence. process and flush both feed full chunks to process_chunk, which appends
// soxr's output to the caller's vector. frames_in_ and frames_out_ count frames, not floats, and
// flush compares them to decide how much output is still owed. With equal rates converter_ stays
// null and process copies its input straight through. reset clears the filter history and the
// counters together, so that a new stream can start.
struct Resampler::Converter {
  soxr_t handle = nullptr;
  ~Converter() {
    if (handle != nullptr) soxr_delete(handle);
  }
};

namespace {

// NaN and infinities become silence, because inside a filter one such value would spread to many
// neighbouring output samples.
float clean(float s) { return std::isfinite(s) ? s : 0.0f; }

}  // namespace

// The move operations and the destructor must be able to delete a Converter, so they are defined
// after that type is complete.
Resampler::Resampler(Resampler&&) noexcept = default;
Resampler& Resampler::operator=(Resampler&&) noexcept = default;
Resampler::~Resampler() = default;

std::expected<Resampler, AudioError> Resampler::create(std::uint32_t input_rate, std::uint32_t output_rate,
                                                       std::uint16_t channels) {
  if (input_rate == 0 || output_rate == 0) return std::unexpected(AudioError::invalid_param("sample rate must be positive"));
  if (channels == 0) return std::unexpected(AudioError::invalid_param("channel count must be positive"));
  Resampler r;
  r.channels_ = channels;
  r.input_rate_ = input_rate;
  r.output_rate_ = output_rate;
  // Two chunks of room: a successful process() leaves less than one chunk behind, so a block of up
  // to 1024 frames fits without reallocation (1023 + 1024 = 2047 frames).
  r.pending_.reserve(std::size_t{channels} * 2 * resample_chunk_frames);
  // A null converter_ is the mark of pass-through that process, flush and reset test for.
  if (input_rate == output_rate) return r;

  soxr_error_t error = nullptr;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  soxr_t handle = soxr_create(input_rate, output_rate, channels, &error, &io, &quality, nullptr);
  if (handle == nullptr || error != nullptr) {
    // No Converter owns the handle yet, so it has to be released by hand here.
    if (handle != nullptr) soxr_delete(handle);
    return std::unexpected(AudioError::resample(error != nullptr ? error : "cannot create the converter"));
  }
  r.converter_ = std::make_unique<Converter>();
  r.converter_->handle = handle;
  // Room for one chunk's output with margin; soxr keeps anything beyond it for the next call.
  const std::uint64_t per_chunk = converted_frames(resample_chunk_frames, input_rate, output_rate) + 64;
  // From 44100 to 48000 Hz, 1024 frames give 1114.6, rounded up to 1115, plus 64 makes 1179
  // frames, or 2358 floats in stereo.
  r.output_.assign(static_cast<std::size_t>(per_chunk) * channels, 0.0f);
  return r;
}

// Appends the converted chunk to `out` and returns the number of frames added. It needs a non-null
// converter_. If a later call in the loop fails, output from the earlier calls is already in
// `out`.
std::expected<std::size_t, AudioError> Resampler::process_chunk(std::span<const float> chunk, std::vector<float>& out) {
  if (chunk.size() % channels_ != 0) return std::unexpected(AudioError::resample("input is not a whole number of frames"));
  const std::size_t frames = chunk.size() / channels_;
  const std::size_t room = output_.size() / channels_;
  std::size_t taken = 0;
  std::size_t produced = 0;
  // soxr may keep part of the input back when the output buffer fills; call until it took all.
  for (int calls = 0;; ++calls) {
    std::size_t idone = 0;
    std::size_t odone = 0;
    // soxr counts in frames while the pointer moves in floats, hence the multiplication. Once
    // everything is taken, the pointer is still non-null with zero frames, which soxr does not
    // treat as end of input, so the stream stays open for the next chunk.
    const soxr_error_t error = soxr_process(converter_->handle, chunk.data() + taken * channels_, frames - taken, &idone,
                                            output_.data(), room, &odone);
    if (error != nullptr) return std::unexpected(AudioError::resample(error));
    out.insert(out.end(), output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(odone * channels_));
    taken += idone;
    produced += odone;
    // A completely filled output buffer may mean that more is waiting, so the loop ends only when
    // the input is used up and the last call left room to spare.
    if (taken == frames && odone < room) return produced;
    // Guards against an endless loop: from the eighteenth call on, a call that neither takes nor
    // gives a frame is an error.
    if (idone == 0 && odone == 0 && calls > 16) return std::unexpected(AudioError::resample("converter made no progress"));
  }
}

std::expected<void, AudioError> Resampler::process(std::span<const float> input, std::vector<float>& out) {
  if (input.size() % channels_ != 0) {
    return std::unexpected(AudioError::invalid_param("input is not a whole number of frames"));
  }
  // Counted on arrival, including frames that only wait in pending_, because flush derives the
  // stream's total length from this number.
  frames_in_ += input.size() / channels_;
  if (!converter_) {
    const std::size_t start = out.size();
    out.resize(start + input.size());
    std::transform(input.begin(), input.end(), out.begin() + static_cast<std::ptrdiff_t>(start), clean);
    frames_out_ += input.size() / channels_;
    return {};
  }
  const std::size_t chunk = resample_chunk_frames * channels_;
  std::size_t pos = 0;
  const std::size_t old = pending_.size();
  pending_.resize(old + input.size());
  std::transform(input.begin(), input.end(), pending_.begin() + static_cast<std::ptrdiff_t>(old), clean);
  std::expected<void, AudioError> result;
  // With 700 frames waiting and 1500 arriving, two chunks (2048 frames) are converted and 152 stay
  // for the next call.
  while (pending_.size() - pos >= chunk) {
    auto produced = process_chunk(std::span<const float>(pending_).subspan(pos, chunk), out);
    if (!produced) {
      result = std::unexpected(produced.error());
      // Leaving the loop instead of returning lets the erase below still remove the chunks that
      // were already converted.
      break;
    }
    frames_out_ += *produced;
    pos += chunk;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos));
  return result;
}

std::expected<void, AudioError> Resampler::flush(std::vector<float>& out) {
  if (!converter_) return {};
  // The total is rounded up: 1000 frames from 44100 to 48000 Hz come to 1088.4, so the target is
  // 1089.
  const std::uint64_t target = converted_frames(frames_in_, input_rate_, output_rate_);
  const std::size_t chunk = resample_chunk_frames * channels_;
  // Allows about one second of input in a row without output. At 44100 Hz this is 43 + 2 = 45
  // chunks, and the 46th empty one is an error.
  const std::uint64_t max_empty = input_rate_ / 1024 + 2;
  std::uint64_t empty = 0;
  while (frames_out_ < target) {
    // The first pass keeps the frames left by process() and fills the chunk up with zeros. Later
    // passes start from an empty buffer and so push pure silence.
    pending_.resize(chunk, 0.0f);
    const std::size_t before = out.size();
    auto produced = process_chunk(pending_, out);
    pending_.clear();
    if (!produced) return std::unexpected(produced.error());
    if (*produced == 0) {
      if (++empty > max_empty) return std::unexpected(AudioError::resample("resampler produced no output"));
      continue;
    }
    empty = 0;
    // Keep only what completes the stream's exact total; the rest is the zero padding's tail.
    const std::uint64_t take = std::min<std::uint64_t>(*produced, target - frames_out_);
    // With 100 frames missing and 1115 produced, only the first 100 stay in `out`.
    out.resize(before + static_cast<std::size_t>(take) * channels_);
    frames_out_ += take;
  }
  pending_.clear();
  return {};
}

void Resampler::reset() {
  // soxr_clear drops the signal history but keeps the configured rates and quality, so no new
  // converter is needed.
  if (converter_) soxr_clear(converter_->handle);
  pending_.clear();
  frames_in_ = 0;
  frames_out_ = 0;
}

std::uint64_t converted_frames(std::uint64_t frames, std::uint32_t in, std::uint32_t out) {
  // An input rate of 0 is treated as 1 to avoid a division by zero.
  return mul_div(frames, std::uint64_t{out}, std::uint64_t{std::max<std::uint32_t>(in, 1)}, Rounding::up);
}

std::expected<AudioClip, AudioError> resample_clip(const AudioClip& clip, std::uint32_t target_rate) {
  // Equal rates return a plain copy, which does not go through process() and so keeps its samples
  // exactly as they are.
  if (clip.sample_rate == target_rate) {
    AudioClip copy = clip;
    copy.sample_rate = target_rate;
    return copy;
  }
  auto resampler = Resampler::create(clip.sample_rate, target_rate, clip.channels);
  if (!resampler) return std::unexpected(resampler.error());
  // create() has already refused zero channels, so the modulo is defined. A trailing partial frame
  // is dropped, since process() would reject it: 7 stereo samples become 6.
  const std::size_t whole = clip.samples.size() - clip.samples.size() % clip.channels;
  AudioClip result;
  result.sample_rate = target_rate;
  result.channels = clip.channels;
  result.samples.reserve(static_cast<std::size_t>(converted_frames(whole / clip.channels, clip.sample_rate, target_rate)) *
                         clip.channels);
  if (auto r = resampler->process(std::span<const float>(clip.samples).first(whole), result.samples); !r) {
    return std::unexpected(r.error());
  }
  if (auto r = resampler->flush(result.samples); !r) return std::unexpected(r.error());
  // Capped at the length of the result, so that the erase cannot run past its end.
  const std::size_t lead = std::min<std::size_t>(result.samples.size(),
                                                 static_cast<std::size_t>(resampler->output_delay()) * clip.channels);
  result.samples.erase(result.samples.begin(), result.samples.begin() + static_cast<std::ptrdiff_t>(lead));
  return result;
}

}  // namespace tarlumen::audio
