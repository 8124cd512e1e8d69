// The soak driver: waits for the audio, starts the first session, restarts each finished one,
// writes the minute records and gives the verdict.
#include "soak/soak.hpp"

#include <cmath>
#include <vector>

#include "app/app.hpp"
#include "app/synthetic_session.hpp"
#include "platform/process_cpu.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/numeric.hpp"
#include "workers/panic.hpp"

namespace tarlumen::app::soak {
namespace {

using namespace std::chrono_literals;

// Runs game sessions back to back for a set time and turns audio dropouts, panics and stalled
// sessions into an exit code. tick() passes each frame to the handler of the state held in state_,
// which moves from Waiting to Running to Finished, or straight to Finished on an early failure.
// The handlers may replace the caller's navigation to open or restart the game screen. Counters
// are judged against baselines taken when Running begins, and every ending goes through finish(),
// which logs the result and closes the window.
constexpr auto kAudioWait = 30s;     // without an audio service the run gives up after this
constexpr auto kAudioSettle = 2s;    // the audio runs this long before the first session
constexpr auto kMinuteRecord = 60s;

// A counter that has fallen below its baseline gives 0 instead of wrapping: since(5, 8) is 0, not
// a huge unsigned number.
std::uint64_t since(std::uint64_t now, std::uint64_t base) { return now > base ? now - base : 0; }

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// CPU seconds per wall second and processor, in percent; none when either CPU time is unknown.
std::optional<double> cpu_percent(CpuTime from, CpuTime to, Clock::duration wall, std::uint64_t cores) {
  if (!from || !to) return std::nullopt;
  const double wall_s = seconds(wall);
  if (!(wall_s > 0.0)) return 0.0;
  const double cpu_s = std::chrono::duration<double>(*to - *from).count();
  // 30 CPU seconds over 60 wall seconds on 4 processors give 12.5, so 100 means that all
  // processors were busy.
  return cpu_s / wall_s / static_cast<double>(cores) * 100.0;
}

// The run-ending reason of this frame's audio notices, if any.
std::optional<std::string_view> notice_failure(const AudioPollResult& poll) {
  // The first fatal notice decides the reason. The returned views refer to string literals, so
  // they stay valid after the poll result changes.
  for (const AudioNoticeCode code : poll.notices) {
    switch (code) {
      case AudioNoticeCode::StreamFailed:
        return "audio stream failed";
      case AudioNoticeCode::SourceFailed:
        return "audio source failed";
      case AudioNoticeCode::AnalysisStopped:
        return "analysis thread stopped";
      case AudioNoticeCode::AnalysisUnavailable:
      case AudioNoticeCode::DefaultDevicesUsed:
        break;
    }
  }
  return std::nullopt;
}

AudioCounters engine_counters(const App& app) { return app.audio ? app.audio->counters() : AudioCounters{}; }

void add_optional(std::vector<log::Field>& fields, std::string_view key, std::optional<double> value) {
  if (value) fields.emplace_back(key, *value);
}

}  // namespace

SoakRun SoakRun::create(std::uint32_t minutes, ExitCodeCell exit_code, Clock::time_point now) {
  install_panic_hook();
  // Failure is the initial exit code; finish() changes it to 0 when it is called without a reason.
  exit_code.set(1);
  log::info(kSoakLogTarget, "soak requested", {{"minutes", minutes}});
  return SoakRun(std::move(exit_code), std::chrono::minutes(minutes), now);
}

Navigation SoakRun::tick(Navigation nav, App& app, Clock::time_point now, bool hidden) {
  // The handlers receive a reference into state_. Assigning state_, directly or through finish(),
  // destroys the object behind it, so they must return without touching it again. Once the run is
  // finished, navigation passes through unchanged.
  if (auto* waiting = std::get_if<Waiting>(&state_)) return tick_waiting(*waiting, nav, app, now);
  if (auto* running = std::get_if<Running>(&state_)) return tick_running(*running, nav, app, now, hidden);
  return nav;
}

Navigation SoakRun::tick_waiting(Waiting& waiting, Navigation nav, App& app, Clock::time_point now) {
  if (!app.audio) {
    // A reported error ends the run at once, while audio that is merely absent gets the full
    // waiting time.
    if (app.audio_status.error) {
      finish(app, "audio output is not available");
    } else if (now - waiting.requested_at > kAudioWait) {
      finish(app, "audio did not start");
    }
    return nav;
  }
  // A stream that dies during the wait counts no underruns later, so it ends the run here.
  if (const auto failure = notice_failure(app.audio_status.poll)) {
    finish(app, *failure);
    return nav;
  }
  // The settling time counts from the first frame that has audio, not from the request.
  if (!waiting.first_audio_tick) waiting.first_audio_tick = now;
  if (now - *waiting.first_audio_tick < kAudioSettle) return nav;

  app.audio->silence_outputs();
  // Reading the counters after the settling time leaves start-up dropouts out of the verdict.
  // Reading them before the session is loaded means that dropouts during loading do count.
  const AudioCounters base = app.audio->counters();
  const bool has_input = app.audio->input_device().has_value() && app.audio->has_analysis() &&
                         app.audio->analysis_running();
  const auto limit = load_synthetic_session(app);
  if (!limit) {
    finish(app, limit.error());
    return Navigation::none();
  }
  Running running;
  running.cores = platform::processor_count();
  running.cpu_at_start = platform::process_cpu_time();
  log::info(kSoakLogTarget, "soak started",
            {{"minutes", sat_cast<std::uint64_t>(std::floor(seconds(duration_) / 60.0))},
             {"has_input", has_input},
             {"cores", running.cores}});
  // The run, minute and session clocks share one start, the time passed to this tick, so loading
  // the first session counts towards all three.
  running.run_started = running.mark = running.session_started = now;
  running.session_limit = *limit;
  running.cpu_at_mark = running.cpu_at_start;
  running.base_underruns = base.underruns;
  running.base_device_xruns = base.device_xruns;
  running.base_panics = workers::panic_count();
  state_ = running;
  return Navigation::open(ScreenId::Game);
}

Navigation SoakRun::tick_running(Running& running, Navigation nav, App& app, Clock::time_point now, bool hidden) {
  if (!app.audio) {
    finish(app, "audio output is not available");
    return nav;
  }
  // This comes before the check of the run's duration, so a stream that fails in the very last
  // frame still fails the run.
  if (const auto failure = notice_failure(app.audio_status.poll)) {
    finish(app, *failure);
    return nav;
  }

  const AudioCounters counters = app.audio->counters();
  // The next interval starts at the actual time of this record, so a tick at 60.5 s puts the next
  // one at 120.5 s or later. The minute field therefore numbers the records and can lag behind the
  // wall clock.
  if (now - running.mark >= kMinuteRecord) {
    const CpuTime cpu_now = platform::process_cpu_time();
    // The percentage must be worked out before the marks move, as it covers just the interval
    // since the last record. If the CPU time is unknown now, both this record and the next go
    // without it, because the unknown value becomes the next starting point.
    const std::optional<double> cpu = cpu_percent(running.cpu_at_mark, cpu_now, now - running.mark, running.cores);
    running.cpu_at_mark = cpu_now;
    running.mark = now;
    ++running.minute;
    // Underruns and device xruns are totals since the run began, not per minute; the two dropped
    // counts are taken from the app's statistics without a baseline.
    std::vector<log::Field> fields{{"minute", running.minute},
                                   {"underruns", since(counters.underruns, running.base_underruns)},
                                   {"device_xruns", since(counters.device_xruns, running.base_device_xruns)},
                                   {"input_dropped", app.stats.input_dropped},
                                   {"analysis_dropped", app.stats.analysis_dropped},
                                   {"fps", frames_per_second(app.stats.frame_ms)},
                                   {"frame_p99_ms", app.frame_p99_ms()}};
    if (app.stats.mic_to_screen_ms) fields.emplace_back("mic_to_screen_ms", *app.stats.mic_to_screen_ms);
    add_optional(fields, "cpu_percent", cpu);
    fields.emplace_back("sessions", running.sessions);
    fields.emplace_back("hidden", hidden);
    log::emit_fields(log::Level::Info, kSoakLogTarget, "soak", std::move(fields));
  }

  if (now - running.run_started < duration_) {
    // While time remains, these kinds of navigation mean that the game screen is ending its
    // session; other kinds pass through unless the session has overrun its limit.
    const bool leaving = nav.kind == NavKind::Replace || nav.kind == NavKind::Close || nav.kind == NavKind::BackTo;
    if (leaving) {
      // Only an attempt that ended with its result counts; a failed one would pass unnoticed.
      if (!app.handover.finished) {
        finish(app, "session ended without a result");
        return Navigation::none();
      }
      // Clearing the result before the next session starts stops it from being counted again if
      // that session ends without one.
      app.handover.finished.reset();
      ++running.sessions;
      const auto limit = load_synthetic_session(app);
      if (!limit) {
        finish(app, limit.error());
        return Navigation::none();
      }
      running.session_started = now;
      running.session_limit = *limit;
      // This overrides where the game screen wanted to go, so a new session follows directly.
      return Navigation::replace(ScreenId::Game);
    }
    if (now - running.session_started > running.session_limit) finish(app, "session did not finish in time");
    return nav;
  }

  // Panics and dropouts do not stop a run early; they are judged here once the duration has
  // passed, even in mid-session. A panic takes precedence as the reason, but the result record
  // carries both counts.
  if (workers::panic_count() > running.base_panics) {
    finish(app, "a panic was caught");
  } else if (counters.underruns > running.base_underruns || counters.device_xruns > running.base_device_xruns) {
    finish(app, "audio dropouts");
  } else {
    finish(app, std::nullopt);
  }
  return nav;
}

void SoakRun::finish(App& app, std::optional<std::string_view> reason) {
  // The first verdict stands; a later call neither logs nor closes the window again.
  if (finished()) return;
  const Clock::time_point now = app.now();
  const CpuTime cpu_now = platform::process_cpu_time();
  std::uint64_t elapsed_s = 0;
  std::uint64_t underruns = 0;
  std::uint64_t device_xruns = 0;
  std::uint64_t panics = 0;
  std::uint32_t sessions = 0;
  std::optional<double> cpu;
  // The totals must be read before state_ is overwritten below, since this pointer refers into it.
  // A run that fails while still waiting reports zeros and no CPU figure.
  if (const auto* running = std::get_if<Running>(&state_)) {
    const AudioCounters counters = engine_counters(app);
    if (app.audio) {
      underruns = since(counters.underruns, running->base_underruns);
      device_xruns = since(counters.device_xruns, running->base_device_xruns);
    }
    panics = since(workers::panic_count(), running->base_panics);
    sessions = running->sessions;
    elapsed_s = sat_cast<std::uint64_t>(std::floor(seconds(now - running->run_started)));
    // Unlike the minute records, this is the average since the run started.
    cpu = cpu_percent(running->cpu_at_start, cpu_now, now - running->run_started, running->cores);
  }
  state_ = Finished{};
  exit_code_.set(reason ? 1 : 0);

  std::vector<log::Field> fields{{"result", reason ? "fail" : "pass"},
                                 {"reason", reason ? std::string(*reason) : std::string("no dropouts")},
                                 {"elapsed_s", elapsed_s},
                                 {"sessions", sessions},
                                 {"underruns", underruns},
                                 {"device_xruns", device_xruns},
                                 {"panics", panics},
                                 {"input_dropped", app.stats.input_dropped},
                                 {"analysis_dropped", app.stats.analysis_dropped}};
  add_optional(fields, "cpu_percent", cpu);
  log::emit_fields(log::Level::Info, kSoakLogTarget, "soak result", std::move(fields));
  // The close request comes last, after the exit code is set and the result logged.
  app.host().close_window();
}

}  // namespace tarlumen::app::soak
