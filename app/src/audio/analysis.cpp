// The analysis pipeline (levels, onsets, resampling to 48 kHz, pitch frames on the capture
// clock) and the thread loop around it (commands, capture reads, music reference, clock
// pairs, lost input, rate-limited drop reports, repaint requests, the exception guard).
#include "audio/analysis.hpp"

#include <chrono>
#include <cmath>
#include <limits>
#include <system_error>

#include "tarlumen/core/log.hpp"
#include "tarlumen/core/mul_div.hpp"
#include "tarlumen/core/numeric.hpp"
#include "tarlumen/core/text.hpp"
#include "tarlumen/core/thread.hpp"
#include "tarlumen/pitch/level.hpp"
#include "workers/guard.hpp"

namespace tarlumen::app::audio {
namespace {

namespace ta = tarlumen::audio;
constexpr std::string_view kLogTarget = "tarlumen_app::audio::analysis";
constexpr const char* thread_name = "tarlumen-analysis";

// Joins several lambdas into one visitor with an overload for each command type. A command type
// without a lambda then fails to compile instead of being ignored.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};

// Input frame count to the analysis clock, rounded to the nearest frame (halves upward).
std::uint64_t analysis_position(std::uint64_t input_frames, std::uint32_t input_rate) {
  // For example, 441 frames at 44100 Hz become 480, and 3 frames at 96000 Hz are 1.5, which
  // becomes 2.
  return mul_div(input_frames, std::uint64_t{kAnalysisRate}, std::uint64_t{input_rate}, Rounding::nearest);
}

}  // namespace

std::string AnalysisCommand::debug_string() const {
  return std::visit(Overload{
                        [](const SetNoiseGate& c) { return "SetNoiseGate(" + text::format_f64(c.dbfs) + ")"; },
                        [](const SetConfidence& c) { return "SetConfidence(" + text::format_f64(c.value) + ")"; },
                        [](const SetOnsets& c) { return std::string(c.on ? "SetOnsets(true)" : "SetOnsets(false)"); },
                        [](const Stop&) { return std::string("Stop"); },
                    },
                    value);
}

std::expected<AnalysisPipeline, AnalysisError> AnalysisPipeline::create(std::uint32_t input_rate,
                                                                        const pitch::AnalyzerConfig& config,
                                                                        pitch::DetectorAlgorithm algorithm) {
  // Besides refusing odd rates, this keeps zero away from the divisions by the input rate further
  // on.
  if (input_rate < 8000 || input_rate > 384000) {
    return std::unexpected(AnalysisError{"input sample rate " + std::to_string(input_rate) + " Hz is not supported", {}});
  }
  auto detector = pitch::detector::create(algorithm, pitch::DetectorConfig{2048, kAnalysisRate, 65.0f, 1100.0f});
  if (!detector) return std::unexpected(AnalysisError{detector.error().message(), {}});
  std::optional<ta::Resampler> resampler;
  // Input already at the analysis rate needs no converter; process then hands blocks straight to
  // the analyzer and no delay is subtracted.
  if (input_rate != kAnalysisRate) {
    auto r = ta::Resampler::create(input_rate, kAnalysisRate, 1);
    if (!r) return std::unexpected(AnalysisError{"cannot create the input resampler", r.error().message()});
    resampler.emplace(std::move(*r));
  }
  AnalysisPipeline p(pitch::Analyzer(std::move(*detector), config), pitch::OnsetDetector(input_rate), input_rate);
  if (resampler) {
    // The delay is counted in output frames, so it is divided by the analysis rate: 48 frames
    // would be 0.001 s.
    p.resampler_delay_s_ = static_cast<double>(resampler->output_delay()) / kAnalysisRate;
    p.resampler_.emplace(std::move(*resampler));
    // Room for the usual output of one piece; the buffer grows (once) when the converter
    // hands back more, as it can for rates sharing few factors with 48 kHz.
    const std::size_t per_piece = (kResamplePieceFrames * kAnalysisRate + input_rate - 1) / input_rate;
    p.resampled_.reserve(per_piece * 2 + kResamplePieceFrames);
  }
  // One level message covers a twentieth of a second, for example 2205 frames at 44100 Hz.
  p.level_interval_ = std::max<std::uint32_t>(1, input_rate / 20);
  return p;
}

// Sets the analyzer's clock to the count of input frames so far. Call it once input_frames_ is up
// to date and after the resampler has been reset, as process does, so that samples from before and
// after the break are not joined.
void AnalysisPipeline::realign() {
  analyzer_.realign(analysis_position(input_frames_, input_rate_));
}

// The sums carry over from one block to the next, so the message rate does not depend on the block
// size: at 48000 Hz with blocks of 480 frames, every fifth block completes a level.
void AnalysisPipeline::meter(std::span<const float> block, MessageSink& sink) {
  for (float x : block) {
    // A single NaN or infinity would otherwise spoil the sum for the whole interval.
    if (!std::isfinite(x)) x = 0.0f;
    level_peak_ = std::max(level_peak_, std::fabs(x));
    level_sum_ += static_cast<double>(x) * x;
    level_count_ += 1;
    if (level_count_ >= level_interval_) {
      sink.push({AnalysisMessage::Level{std::min(level_peak_, 1.0f),
                                        pitch::level_dbfs_from_sum(level_sum_, level_count_)}});
      level_sum_ = 0;
      level_count_ = 0;
      level_peak_ = 0;
    }
  }
}

// Lost frames are taken to lie before the block, so the gap is handled first and the block then
// continues on the corrected clock. Blocks must come in capture order, because all times follow
// from the running frame count.
void AnalysisPipeline::process(std::span<const float> block, std::uint64_t lost, MessageSink& sink) {
  if (lost > 0) {
    // The clock moves on over the gap: 4410 frames lost at 44100 Hz put the analyzer 4800 frames
    // further on. The half-filled level interval is thrown away, because it would mix sound from
    // both sides of the gap.
    input_frames_ = sat_add<std::uint64_t>(input_frames_, lost);
    onsets_.skip(lost);
    level_sum_ = 0;
    level_count_ = 0;
    level_peak_ = 0;
    if (resampler_) resampler_->reset();
    realign();
    sink.push({AnalysisMessage::InputLost{lost}});
  }
  // A loss can be reported without new samples; the clock has been corrected by then and nothing
  // is left to analyse.
  if (block.empty()) return;
  meter(block, sink);
  // The detector is fed even while onsets are switched off; only the messages are held back. Its
  // position thus keeps up with the input, and onsets switched on later carry the right times.
  const bool post_onsets = onsets_enabled_;
  onsets_.process(block, [&](double time_s, float level) {
    if (post_onsets) sink.push({AnalysisMessage::Onset{time_s, level}});
  });
  // Counted before resampling, so the realign after a failure below points at the end of this
  // block.
  input_frames_ = sat_add<std::uint64_t>(input_frames_, block.size());
  if (!resampler_) {
    analyzer_.process(block, [&](const pitch::PitchFrame& f) { sink.push({AnalysisMessage::Pitch{f}}); });
    return;
  }
  for (std::size_t at = 0; at < block.size(); at += kResamplePieceFrames) {
    const std::span<const float> piece = block.subspan(at, std::min(kResamplePieceFrames, block.size() - at));
    // Emptied for each piece but not freed, so the reserved room is used again.
    resampled_.clear();
    if (auto ok = resampler_->process(piece, resampled_); !ok) {
      log::warn(kLogTarget, "input resampling failed", {{"error", ok.error().message()}});
      // The rest of the block is given up. After the reset and the realign, the next block starts
      // cleanly at its own position.
      resampler_->reset();
      realign();
      return;
    }
    analyzer_.process(std::span<const float>(resampled_), [&](const pitch::PitchFrame& f) {
      pitch::PitchFrame out = f;
      // The converter hands sound back late, so its delay is taken off to return to the capture
      // clock: a frame stamped 1.000 s with a delay of 0.002 s is sent as 0.998 s.
      out.time_s -= resampler_delay_s_;
      sink.push({AnalysisMessage::Pitch{out}});
    });
  }
}

namespace {

using Clock = std::chrono::steady_clock;

// Lives across passes of the loop: `last` is when the drops were last looked at, `pending` what
// was dropped since then, and `consecutive` how many looks in a row found drops.
struct DropReport {
  Clock::time_point last;
  std::uint64_t pending = 0;
  std::uint32_t consecutive = 0;
};

// Made anew for each pass of the loop, so `posted` tells whether this pass put anything in the
// queue. A push never waits: with a full queue the new message is dropped and counted, in
// `pending` until the next report and in the shared cell as a running total.
class RingSink final : public MessageSink {
 public:
  RingSink(ta::Producer<AnalysisMessage>& ring, AnalysisCells& cells, DropReport& drops)
      : ring_(ring), cells_(cells), drops_(drops) {}
  void push(AnalysisMessage message) override {
    if (ring_.try_push(std::move(message))) {
      posted = true;
    } else {
      drops_.pending += 1;
      cells_.dropped_messages.fetch_add(1, std::memory_order_relaxed);
    }
  }
  bool posted = false;

 private:
  ta::Producer<AnalysisMessage>& ring_;
  AnalysisCells& cells_;
  DropReport& drops_;
};

// Everything the thread works with, moved into it at the start; the cells alone are shared with
// the AnalysisWorker. spawn fills the members by position, so their order matters there.
struct Loop {
  AnalysisPipeline pipeline;
  ta::CaptureReader capture;
  std::optional<ta::MusicReference> music;
  ClockSources clocks;
  ta::Producer<AnalysisMessage> messages;
  ta::Consumer<AnalysisCommand> commands;
  std::shared_ptr<AnalysisCells> cells;
  Repaint repaint;
};

// Applies queued commands; false when a Stop arrived.
bool apply_commands(Loop& loop) {
  // Takes commands until the queue is empty. A Stop ends this at once, and commands queued behind
  // it are not applied.
  while (auto cmd = loop.commands.try_pop()) {
    const bool go_on = std::visit(Overload{
                                      [&](const AnalysisCommand::SetNoiseGate& c) {
                                        loop.pipeline.analyzer().set_noise_gate(c.dbfs);
                                        return true;
                                      },
                                      [&](const AnalysisCommand::SetConfidence& c) {
                                        loop.pipeline.analyzer().set_confidence_threshold(c.value);
                                        return true;
                                      },
                                      [&](const AnalysisCommand::SetOnsets& c) {
                                        loop.pipeline.set_onsets(c.on);
                                        return true;
                                      },
                                      [&](const AnalysisCommand::Stop&) { return false; },
                                  },
                                  cmd->value);
    if (!go_on) {
      log::debug(kLogTarget, "analysis thread stopped by command");
      return false;
    }
  }
  return true;
}

// In each pass, commands come first so that they already apply to the samples read next. Music
// follows the capture read but goes in before the samples are processed, so the analyzer has the
// reference when it sees the block.
void run(Loop& loop) {
  std::vector<float> buffer(kAnalysisReadSamples, 0.0f);
  // Minus infinity lets the first pass send a clock pair without waiting.
  double last_pair_s = -std::numeric_limits<double>::infinity();
  DropReport drops{Clock::now()};
  AnalysisCells& cells = *loop.cells;
  for (;;) {
    if (cells.stop.load(std::memory_order_relaxed)) {
      log::debug(kLogTarget, "analysis thread stopped");
      break;
    }
    if (!apply_commands(loop)) break;
    RingSink sink(loop.messages, cells, drops);
    const ta::CaptureRead read = loop.capture.read(buffer);
    if (loop.music) {
      loop.music->drain([&](std::span<const ta::StereoFrame> frames, std::uint32_t rate) {
        if (frames.empty()) return;
        // The frames are viewed as interleaved floats, two for each frame, while the count passed
        // beside them stays in frames: 512 frames are 1024 floats.
        loop.pipeline.analyzer().push_reference(
            std::span<const float>(reinterpret_cast<const float*>(frames.data()), frames.size() * 2), frames.size(),
            rate);
      });
    }
    if (read.samples > 0 || read.lost > 0) {
      loop.pipeline.process(std::span<const float>(buffer.data(), std::min(read.samples, buffer.size())), read.lost,
                            sink);
    }
    if (loop.clocks.capture_stats) {
      // The lower bound of 1 keeps an unset rate from dividing by zero; the same holds for the
      // output rate below.
      const double capture_s = static_cast<double>(loop.clocks.capture_stats->captured.load(std::memory_order_relaxed)) /
                               std::max<std::uint32_t>(loop.clocks.input_rate, 1);
      const double device_s = static_cast<double>(loop.clocks.shared->device_frame.load(std::memory_order_relaxed)) /
                              std::max<std::uint32_t>(loop.clocks.output_rate, 1);
      // A pair goes out once 0.1 s more has been captured: after one at 1.00 s, the next is due
      // from 1.10 s. If the capture count falls back, a pair is sent at once, as waiting for the
      // old time to be reached again could take long.
      if (capture_s < last_pair_s || capture_s >= last_pair_s + 0.1) {
        sink.push({AnalysisMessage::ClockPair{capture_s, device_s}});
        last_pair_s = capture_s;
      }
    }
    if (read.lost > 0) log::warn(kLogTarget, "input samples lost", {{"frames", read.lost}});
    const Clock::time_point now = Clock::now();
    // The first five reports in a row may come a second apart, later ones a minute apart. A look
    // that finds no drops sets the count back to 0, and the next interval is one second again.
    const auto interval = drops.consecutive < 5 ? std::chrono::seconds(1) : std::chrono::seconds(60);
    if (now >= drops.last && now - drops.last >= interval) {
      drops.last = now;
      if (drops.pending > 0) {
        log::warn(kLogTarget, "analysis messages dropped: the queue is full", {{"dropped_msgs", drops.pending}});
        drops.pending = 0;
        if (drops.consecutive < std::numeric_limits<std::uint32_t>::max()) drops.consecutive += 1;
      } else {
        drops.consecutive = 0;
      }
    }
    if (sink.posted && cells.repaint_wanted.load(std::memory_order_relaxed)) loop.repaint.now();
    // Without new samples the thread rests briefly instead of spinning. The pause is short because
    // the stop flag and the commands are looked at only between passes.
    if (read.samples == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The thread entry: runs the loop and turns an escaping exception into a log line.
void thread_main(Loop loop) {
  set_current_thread_name(thread_name);
  const std::shared_ptr<AnalysisCells> cells = loop.cells;
  workers::run_guarded(kLogTarget, [&] { run(loop); });
  // Reached after a normal end and after a caught exception alike, so `finished` means that the
  // loop no longer runs, not that it ended well.
  cells->finished.store(true, std::memory_order_release);
}

}  // namespace

std::expected<AnalysisWorker, AnalysisError> AnalysisWorker::spawn(ta::CaptureReader capture,
                                                                   std::optional<ta::MusicReference> music,
                                                                   ClockSources clocks,
                                                                   const pitch::AnalyzerConfig& config,
                                                                   pitch::DetectorAlgorithm algorithm, Repaint repaint) {
  // Read before the capture reader is moved into the Loop.
  const std::uint32_t input_rate = capture.sample_rate();
  auto pipeline = AnalysisPipeline::create(input_rate, config, algorithm);
  if (!pipeline) return std::unexpected(pipeline.error());
  auto [msg_p, msg_c] = ta::ring_buffer<AnalysisMessage>(kMessageRingCapacity);
  auto [cmd_p, cmd_c] = ta::ring_buffer<AnalysisCommand>(kAnalysisCommandCapacity);
  AnalysisWorker worker;
  worker.messages_ = std::move(msg_c);
  worker.commands_ = std::move(cmd_p);
  worker.cells_ = std::make_shared<AnalysisCells>();
  Loop loop{std::move(*pipeline), std::move(capture), std::move(music), std::move(clocks),
            std::move(msg_p),     std::move(cmd_c),   worker.cells_,    std::move(repaint)};
  // std::thread throws when the system cannot start a thread; here that becomes an error value
  // like the other failures of spawn.
  try {
    worker.thread_ = std::thread(thread_main, std::move(loop));
  } catch (const std::system_error& e) {
    return std::unexpected(AnalysisError{"cannot start the analysis thread", std::string(e.what())});
  }
  log::info(kLogTarget, "analysis thread started",
            {{"algorithm", pitch::algorithm_name(algorithm)}, {"input_rate", input_rate}});
  return worker;
}

void AnalysisWorker::send(AnalysisCommand command) {
  if (!commands_.valid()) return;
  // The text is made before the push because the command is moved into it and could not be
  // described afterwards.
  const std::string text = command.debug_string();
  if (!commands_.try_push(std::move(command))) {
    log::warn(kLogTarget, "analysis command queue is full, command dropped", {{"cmd", text}});
  }
}

// Uses the flag rather than a Stop command, so it works even when the command queue is full. It
// waits for the current pass to end. A worker that was never spawned has no cells and returns at
// once, and a second call finds nothing left to join.
void AnalysisWorker::shutdown() {
  if (!cells_) return;
  cells_->stop.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}

}  // namespace tarlumen::app::audio
