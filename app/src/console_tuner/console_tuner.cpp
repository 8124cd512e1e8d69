/*
 * Runs a voice tuner in the terminal, without a window or a profile. It starts the engine on the
 * default devices, hands the capture reader to an analysis worker, then loops: check the engine
 * for a stream failure, fold the waiting messages into a small state, and redraw one status line.
 * The loop has no successful end; a write error, a failed stream or a stopped analysis thread
 * finishes it, and the worker is then released ahead of the engine.
 */
#include "console_tuner/console_tuner.hpp"

#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#include <variant>

#include "tarlumen/core/log.hpp"
#include "theme/texts.hpp"

namespace tarlumen::app::console_tuner {
namespace {

namespace ta = tarlumen::audio;

// The tuner never reads a profile, so it speaks the default language.
constexpr Language kLanguage = Language::Ru;

// Holds the stream's lock for the whole run.
class LockedStream {
 public:
  // Blocks until the lock is free. Other threads that use this stream through the ordinary stdio
  // calls wait until the destructor runs; holding the lock is what permits the unlocked calls in
  // write.
  explicit LockedStream(std::FILE* stream) : stream_(stream) { ::flockfile(stream_); }
  ~LockedStream() { ::funlockfile(stream_); }
  LockedStream(const LockedStream&) = delete;
  LockedStream& operator=(const LockedStream&) = delete;

  // All of `text` and then `tail`, flushed; the OS error when the stream refused them.
  std::expected<void, ConsoleTunerError> write(std::string_view text, std::string_view tail = {}) {
    // Cleared so that a value left by an earlier call is not reported; if the failing call sets
    // none, EIO stands in.
    errno = 0;
    const bool written = ::fwrite_unlocked(text.data(), 1, text.size(), stream_) == text.size() &&
                         ::fwrite_unlocked(tail.data(), 1, tail.size(), stream_) == tail.size();
    // The status line ends without a newline, so a line-buffered terminal would not show it unless
    // flushed.
    if (written && ::fflush_unlocked(stream_) == 0) return {};
    const std::error_code code(errno != 0 ? errno : EIO, std::system_category());
    return std::unexpected(ConsoleTunerError{"cannot write to standard output", code.message()});
  }

 private:
  std::FILE* stream_;
};

// Starts as unvoiced at -200 dBFS, which is what the line shows until the first messages arrive.
struct PitchState {
  bool voiced = false;
  float midi = 0.0F;
  float level = -200.0F;
};

// Clock pairs and onsets match no branch and leave the state as it is.
void take(PitchState& state, const audio::AnalysisMessage& message) {
  std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, audio::AnalysisMessage::Pitch>) {
          state.voiced = m.frame.hz.has_value();
          if (m.frame.hz) {
            // 440 Hz gives 69, and 220 Hz, one octave lower, gives 12 * -1 + 69 = 57. A frequency
            // of 0 gives minus infinity, which the next line turns into unvoiced.
            state.midi = 12.0F * std::log2(*m.frame.hz / 440.0F) + 69.0F;
            if (!std::isfinite(state.midi)) state.voiced = false;
          }
        } else if constexpr (std::is_same_v<M, audio::AnalysisMessage::InputLost>) {
          // The last pitch is from before the gap, so it is no longer shown; the level stays until
          // the next reading.
          state.voiced = false;
        } else if constexpr (std::is_same_v<M, audio::AnalysisMessage::Level>) {
          state.level = m.dbfs;
        }
      },
      message.value);
}

std::expected<void, ConsoleTunerError> loop(const RunDeps& deps, LockedStream& out, ta::AudioEngine& engine,
                                            audio::AnalysisWorker& worker) {
  PitchState state;
  for (;;) {
    if (deps.each_round) deps.each_round(engine, worker);
    for (const ta::EngineEvent& event : engine.poll_events()) {
      if (const auto* failed = std::get_if<ta::EngineEvent::StreamError>(&event.value)) {
        (void)out.write("\n");
        // The newline written just before keeps the status line on screen and lets later output
        // start on a fresh row.
        return std::unexpected(ConsoleTunerError{"audio stream failed: " + failed->text, std::nullopt});
      }
    }
    while (const auto message = worker.try_recv()) take(state, *message);
    if (worker.finished()) {
      (void)out.write("\n");
      return std::unexpected(ConsoleTunerError{"voice analysis has stopped", std::nullopt});
    }
    // The carriage return goes back to the start of the row, so each round draws over the previous
    // line.
    if (auto written = out.write("\r", status_line(state.voiced, state.midi, state.level)); !written) return written;
    std::this_thread::sleep_for(deps.period);
  }
}

}  // namespace

std::expected<void, ConsoleTunerError> run(const RunDeps& deps) {
  // A closed pipe must end the run with the write error, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  LockedStream out(deps.out);
  auto engine = ta::AudioEngine::start(ta::EngineConfig{std::nullopt, std::nullopt, true, 512, deps.host});
  if (!engine) return std::unexpected(ConsoleTunerError{"cannot start the audio engine", engine.error().message()});
  // The audio layer turns Ctrl+C into a quit event that nothing here reads: Ctrl+C ends the
  // process again.
  std::signal(SIGINT, SIG_DFL);
  if (!engine->capture) {
    if (auto written = out.write(tr(kLanguage, Text::no_microphone_found), "\n"); !written) {
      return written;
    }
    return std::unexpected(ConsoleTunerError{"no audio input device", std::nullopt});
  }
  ta::CaptureReader reader = std::move(*engine->capture);
  engine->capture.reset();
  std::optional<ta::MusicReference> music = std::move(engine->music_reference);
  engine->music_reference.reset();
  audio::ClockSources clocks{engine->shared, engine->capture_stats, engine->input_rate.value_or(0),
                             engine->output_rate};
  auto worker = audio::AnalysisWorker::spawn(std::move(reader), std::move(music), std::move(clocks),
                                             pitch::AnalyzerConfig{480, -50.0F, 0.6F, true},
                                             pitch::DetectorAlgorithm::Mpm, Repaint{});
  if (!worker) return std::unexpected(ConsoleTunerError{"cannot start voice analysis", worker.error().message()});
  std::optional<audio::AnalysisWorker> analysis(std::move(*worker));
  log::info(kLogTarget, "console tuner started");
  // Gathers the write error and the loop's error in one result, so that both ways out pass the
  // reset below.
  auto result = [&]() -> std::expected<void, ConsoleTunerError> {
    if (auto written = out.write(tr(kLanguage, Text::console_sing_note), "\n"); !written) return written;
    return loop(deps, out, *engine, *analysis);
  }();
  // The analysis thread stops before the engine goes.
  analysis.reset();
  return result;
}

}  // namespace tarlumen::app::console_tuner
