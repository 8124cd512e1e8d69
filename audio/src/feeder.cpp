// The feeder thread: silence, clips and decoded files into a source ring at the output rate.
// It is the ring's only producer; its only waiting is the 5 ms sleep while the ring is full,
// and it never takes a lock that an audio thread takes (the status channel's lock is shared
// with the interface thread only).
#include "tarlumen/audio/feeder.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <system_error>

#include "tarlumen/audio/decode.hpp"
#include "tarlumen/audio/resample.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/mul_div.hpp"
#include "tarlumen/core/thread.hpp"

namespace tarlumen::audio {
namespace {

constexpr std::string_view log_target = "tarlumen_audio::feeder";
// Stereo frames, so the reused zero buffer holds 4096 floats however long the silence is.
constexpr std::size_t silence_block_frames = 2048;
// Input frames per round. This bounds the stereo copy to 8192 floats and sets how much is
// converted between two looks at the stop flag.
constexpr std::size_t clip_block_frames = 4096;
constexpr auto full_ring_sleep = std::chrono::milliseconds(5);

// Finished means the whole source went into the ring, Stopped that the stop flag or a released
// consumer cut it short, Failed that an error ended it. run() sets eof for Finished and Failed but
// not for Stopped.
enum class Outcome { Finished, Stopped, Failed };

struct Result {
  Outcome outcome;
  // Filled in by failed(); the other outcomes leave it at its default.
  AudioError error{};
};

Result finished() { return {Outcome::Finished}; }
Result stopped() { return {Outcome::Stopped}; }
Result failed(AudioError e) { return {Outcome::Failed, std::move(e)}; }
// Turns the bool of SourceWriter::push, where true means stop, into an outcome for a last push.
Result pushed(bool stop) { return stop ? stopped() : finished(); }

// a * b / c floored and saturated; a zero c counts as 1.
std::uint64_t scale(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  // Used to move frame counts between rates: 88200 frames at 44100 Hz scaled by 48000 / 44100 give
  // 96000.
  return mul_div(a, b, std::max<std::uint64_t>(c, 1));
}

Result feed_silence(feeder::Context& ctx, std::uint64_t frames) {
  // The length is that of the whole source, not of the part after the start frame.
  ctx.flags->length.store(frames, std::memory_order_relaxed);
  // A start at or past the end is a normal finish with nothing pushed; it also keeps the
  // subtraction below from wrapping.
  if (ctx.start_frame >= frames) return finished();
  const std::vector<float> zeros(silence_block_frames * 2, 0.0f);
  std::uint64_t left = frames - ctx.start_frame;
  while (left > 0) {
    const std::uint64_t n = std::min<std::uint64_t>(left, silence_block_frames);
    if (ctx.writer.value().push(std::span<const float>(zeros).first(static_cast<std::size_t>(n) * 2))) return stopped();
    left -= n;
  }
  return finished();
}

// Drops up to `delay` leading frames of `out` (converter lead-in) and pushes the rest.
bool push_aligned(feeder::Context& ctx, std::vector<float>& out, std::uint64_t& delay) {
  // The buffer is interleaved stereo, hence the division by 2. With a delay of 3000 and 2048
  // frames in the buffer, all 2048 are dropped and 952 are left for the next call.
  const std::uint64_t drop = std::min<std::uint64_t>(delay, out.size() / 2);
  delay -= drop;
  // If everything was dropped this pushes an empty span, which still reports a stop or a released
  // consumer.
  return ctx.writer.value().push(std::span<const float>(out).subspan(static_cast<std::size_t>(drop) * 2));
}

// The clip is held once, by its owner: it is mapped to stereo and converted to the output rate a
// block at a time, so no full-length copy exists beside it while the ring drains it.
Result feed_clip(feeder::Context& ctx, const AudioClip& clip) {
  // Checked before the division by the channel count below.
  if (clip.channels == 0 || clip.sample_rate == 0) {
    return failed(AudioError::invalid_param("clip must have channels and a sample rate"));
  }
  // Integer division leaves out a trailing partial frame.
  const std::size_t frames_in = clip.samples.size() / clip.channels;
  ctx.flags->length.store(converted_frames(frames_in, clip.sample_rate, ctx.output_rate), std::memory_order_relaxed);
  auto resampler = Resampler::create(clip.sample_rate, ctx.output_rate, 2);
  if (!resampler) return failed(resampler.error());
  // Output frames before the start frame are dropped; at equal rates they are never read.
  std::uint64_t skip = ctx.start_frame;
  std::size_t at = 0;
  if (resampler->pass_through()) {
    // With no conversion, input and output frames are the same, so reading can begin at the start
    // frame itself. The minimum keeps the index inside the clip, and skip is cleared so that the
    // frames are not dropped a second time.
    at = static_cast<std::size_t>(std::min<std::uint64_t>(skip, frames_in));
    skip = 0;
  }
  std::vector<float> stereo, out;
  while (at < frames_in) {
    // push() checks the flag too; looking here as well saves converting a block that would not be
    // used.
    if (ctx.flags->stop.load(std::memory_order_relaxed)) return stopped();
    const std::size_t n = std::min(frames_in - at, clip_block_frames);
    map_to_stereo(std::span<const float>(clip.samples).subspan(at * clip.channels, n * clip.channels), clip.channels,
                  stereo);
    at += n;
    out.clear();
    if (auto r = resampler->process(stereo, out); !r) return failed(r.error());
    if (push_aligned(ctx, out, skip)) return stopped();
  }
  out.clear();
  if (auto r = resampler->flush(out); !r) return failed(r.error());
  // The flushed tail goes through the same skip, so a start frame near the end can still reach
  // into it.
  return pushed(push_aligned(ctx, out, skip));
}

Result feed_file(feeder::Context& ctx, const std::filesystem::path& path) {
  auto decoder = decode::open(path);
  if (!decoder) return failed(decoder.error());
  const std::uint32_t file_rate = decoder->sample_rate();
  // Without a known total the length is not stored, and playback goes on regardless.
  if (auto total = decoder->total_frames()) {
    ctx.flags->length.store(scale(*total, ctx.output_rate, file_rate), std::memory_order_relaxed);
  }
  // The start frame counts output frames and the decoder seeks in file frames: 96000 at 48000 Hz
  // becomes 88200 in a 44100 Hz file.
  if (auto r = decoder->seek(scale(ctx.start_frame, file_rate, ctx.output_rate)); !r) return failed(r.error());
  log::debug(log_target, "feeder opened file",
             {{"file_rate", file_rate},
              {"channels", decoder->channels()},
              {"output_rate", ctx.output_rate},
              {"start_frame_out", ctx.start_frame}});
  auto resampler = Resampler::create(file_rate, ctx.output_rate, 2);
  if (!resampler) return failed(resampler.error());
  // The seek has already consumed the start frame, so what remains to drop is the converter's own
  // lead-in.
  std::uint64_t delay = resampler->output_delay();
  std::vector<float> block, stereo, out;
  for (;;) {
    if (ctx.flags->stop.load(std::memory_order_relaxed)) return stopped();
    // Three results: an error, false at the end of the file, or true with samples in the block.
    auto got = decoder->next_block(block);
    if (!got) return failed(got.error());
    out.clear();
    if (!*got) {
      if (auto r = resampler->flush(out); !r) return failed(r.error());
      return pushed(push_aligned(ctx, out, delay));
    }
    map_to_stereo(block, decoder->channels(), stereo);
    if (auto r = resampler->process(stereo, out); !r) return failed(r.error());
    if (push_aligned(ctx, out, delay)) return stopped();
  }
}

Result feed(feeder::Context& ctx) {
  return std::visit(
      [&](const auto& spec) -> Result {
        using T = std::decay_t<decltype(spec)>;
        if constexpr (std::is_same_v<T, SourceSpec::Silence>) {
          return feed_silence(ctx, spec.frames);
        } else if constexpr (std::is_same_v<T, SourceSpec::Clip>) {
          // A missing clip gets the same error text as one without channels or rate, and feed_clip
          // can take a reference.
          if (!spec.clip) return failed(AudioError::invalid_param("clip must have channels and a sample rate"));
          return feed_clip(ctx, *spec.clip);
        } else {
          return feed_file(ctx, spec.path);
        }
      },
      ctx.source.value);
}

}  // namespace

void StatusSender::send(std::string text) const {
  // A sender without a queue discards the text.
  if (!queue_) return;
  std::lock_guard lock(queue_->mutex);
  queue_->texts.push_back(std::move(text));
}

// Does not wait for a text to arrive: an empty queue and a receiver without a queue both give
// nullopt.
std::optional<std::string> StatusReceiver::try_recv() const {
  if (!queue_) return std::nullopt;
  std::lock_guard lock(queue_->mutex);
  if (queue_->texts.empty()) return std::nullopt;
  // Moved out before pop_front destroys the element.
  std::string t = std::move(queue_->texts.front());
  queue_->texts.pop_front();
  return t;
}

std::pair<StatusSender, StatusReceiver> status_channel() {
  // Both ends share ownership, so the queue lives until the last of them is gone, whichever thread
  // that is on.
  auto q = std::make_shared<StatusQueue>();
  return {StatusSender(q), StatusReceiver(q)};
}

SourceWriter::SourceWriter(Producer<float> ring, std::shared_ptr<FeederFlags> flags, std::uint32_t output_rate)
    : ring_(std::move(ring)), flags_(std::move(flags)) {
  // In frames: a fifth of a second, or the whole ring if that is smaller, since the capacity
  // counts floats. At 48000 Hz it is 9600 frames, but a ring of 16384 floats lowers it to 8192; a
  // higher threshold could not be met by filling the ring once.
  ready_threshold_ = std::min<std::uint64_t>(output_rate / 5, ring_.capacity() / 2);
}

// Returns true when the feeder should end, false when the whole span is in the ring. It blocks
// while the ring is full, so only the feeder thread may call it.
bool SourceWriter::push(std::span<const float> samples) {
  if (flags_->stop.load(std::memory_order_relaxed)) return true;
  std::size_t done = 0;
  // Once the consumer is gone nobody drains the ring, so waiting for room would not end.
  while (!ring_.consumer_released()) {
    const std::size_t written = ring_.push_slice(samples.subspan(done));
    done += written;
    pushed_ += written;
    // pushed_ counts floats over the writer's lifetime, hence the halving. The release store makes
    // the samples written so far visible to a thread that reads the flag with acquire.
    if (pushed_ / 2 >= ready_threshold_) flags_->ready.store(true, std::memory_order_release);
    // Tested before the sleep, so a span that fits at once costs no wait.
    if (done == samples.size()) return false;
    std::this_thread::sleep_for(full_ring_sleep);
    // Looked at after each sleep, so a stop request is noticed within about one sleep even if the
    // ring stays full.
    if (flags_->stop.load(std::memory_order_relaxed)) return true;
  }
  return true;
}

void map_to_stereo(std::span<const float> samples, std::size_t channels, std::vector<float>& out) {
  out.clear();
  // Leaves the output empty and avoids dividing by zero.
  if (channels == 0) return;
  if (channels == 2) {
    out.assign(samples.begin(), samples.end());
    return;
  }
  const std::size_t frames = samples.size() / channels;
  out.resize(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    out[2 * i] = samples[i * channels];
    // Mono is doubled onto both sides; with more than two channels the first two are kept and the
    // rest ignored. For six channels, frame 1 reads samples 6 and 7.
    out[2 * i + 1] = samples[i * channels + (channels == 1 ? 0 : 1)];
  }
}

namespace {

// A failure that unwound out of the body ends the source like any failed one, so the session
// hears of it instead of waiting on a ring that will never fill.
void end_after_panic(feeder::Context& ctx, const std::string& message) {
  log::error(log_target, "panic in worker", {{"message", message}});
  ctx.flags->panicked.store(true, std::memory_order_release);
  ctx.status.send("feeder thread failed: " + message);
  // Stored last, so a reader that sees the end through an acquire load finds the text already
  // queued.
  ctx.eof->store(true, std::memory_order_release);
}

}  // namespace

void feeder::run(Context ctx) {
  set_current_thread_name(feeder_thread_name);
  // An exception leaving a thread function would terminate the process, so both handlers turn it
  // into the end of this source.
  try {
    const Result r = feed(ctx);
    const std::uint64_t frames = ctx.writer.value().pushed() / 2;
    switch (r.outcome) {
      case Outcome::Finished:
        // Set after the last push. The render thread loads it with acquire before it looks at the
        // queue again, and so cannot miss samples written earlier.
        ctx.eof->store(true, std::memory_order_release);
        // A source shorter than the threshold would otherwise not become ready.
        ctx.flags->ready.store(true, std::memory_order_release);
        log::info(log_target, "feeder finished", {{"frames", frames}});
        break;
      case Outcome::Stopped:
        log::debug(log_target, "feeder stopped", {{"frames", frames}});
        break;
      case Outcome::Failed:
        log::warn(log_target, "feeder failed", {{"error", r.error.message()}, {"frames", frames}});
        // The text goes out before eof, so whoever notices the end can already read the reason.
        ctx.status.send(r.error.message());
        ctx.eof->store(true, std::memory_order_release);
        break;
    }
  } catch (const std::exception& e) {
    end_after_panic(ctx, e.what());
  } catch (...) {
    end_after_panic(ctx, "unknown panic");
  }
}

Feeder Feeder::spawn(SourceSpec source, std::uint64_t start_frame, std::uint32_t output_rate, Producer<float> ring,
                     std::shared_ptr<std::atomic<bool>> eof, StatusSender status) {
  Feeder f;
  f.flags_ = std::make_shared<FeederFlags>();
  // The flags are shared by this handle, the writer and the context. The eof pointer and the
  // status sender are copied, not moved, because the handler below needs them if the thread cannot
  // start.
  feeder::Context ctx{std::move(source), start_frame, output_rate, SourceWriter(std::move(ring), f.flags_, output_rate),
                      eof, status, f.flags_};
  try {
    f.thread_ = std::thread(feeder::run, std::move(ctx));
  } catch (const std::system_error& e) {
    log::warn(log_target, "feeder thread was not started", {{"error", e.what()}});
    status.send(std::string("feeder thread was not started: ") + e.what());
    // Nothing will fill the ring, so the source is marked as ended. The returned feeder has no
    // joinable thread, which stop() accepts.
    eof->store(true, std::memory_order_release);
  }
  return f;
}

Feeder& Feeder::operator=(Feeder&& other) noexcept {
  if (this != &other) {
    // The current thread must be joined first: assigning over a joinable std::thread terminates
    // the process.
    stop();
    flags_ = std::move(other.flags_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

Feeder::~Feeder() { stop(); }

void Feeder::stop() {
  // A moved-from feeder has no flags and nothing to stop.
  if (!flags_) return;
  // Set before the join, which would otherwise wait for the feeder to play out its source.
  flags_->stop.store(true, std::memory_order_relaxed);
  if (!thread_.joinable()) return;
  thread_.join();
  if (flags_->panicked.load(std::memory_order_acquire)) log::warn(log_target, "feeder thread panicked");
}

}  // namespace tarlumen::audio
