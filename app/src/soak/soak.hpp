// The unattended soak run: generated exercise sessions one after another on the game screen,
// every bus muted, a statistics record each minute, and a pass or fail verdict that becomes
// the process's exit code. Driven once per frame by the App, drawn and hidden frames alike.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/navigation.hpp"
#include "app/tool_mode.hpp"
#include "tarlumen/core/exercise.hpp"
#include "tarlumen/storage/profiles.hpp"
#include "app/exit_code.hpp"

namespace tarlumen::app {
class App;
}

namespace tarlumen::app::soak {

inline constexpr const char* kSoakLogTarget = "tarlumen_app::soak";

using Clock = std::chrono::steady_clock;
using CpuTime = std::optional<std::chrono::nanoseconds>;

struct Waiting {
  Clock::time_point requested_at;
  std::optional<Clock::time_point> first_audio_tick;  // the first frame with an audio service
};

struct Running {
  Clock::time_point session_started;
  Clock::duration session_limit{};
  CpuTime cpu_at_start;
  Clock::time_point run_started;
  CpuTime cpu_at_mark;
  Clock::time_point mark;  // of the last minute record
  std::uint64_t base_underruns = 0;
  std::uint64_t base_device_xruns = 0;
  std::uint64_t base_panics = 0;
  std::uint64_t cores = 1;
  std::uint32_t minute = 0;
  std::uint32_t sessions = 0;  // sessions finished with a result
};

struct Finished {};

using SoakState = std::variant<Waiting, Running, Finished>;

class SoakRun final : public ToolMode {
 public:
  // Sets the exit code to 1 at once (a run that never reaches its verdict fails) and installs
  // the panic counter's hook.
  static SoakRun create(std::uint32_t minutes, ExitCodeCell exit_code, Clock::time_point now);

  // The navigation to execute instead of `nav`, the one the screen returned this frame.
  Navigation tick(Navigation nav, App& app, Clock::time_point now, bool hidden);
  // The verdict on the App's clock: no reason is a pass. Logs "soak result" and asks the
  // window to close; nothing after the first verdict.
  void finish(App& app, std::optional<std::string_view> reason);

  // The App's entries: a frame, drawn or hidden, is a tick; a closing window ends the run
  // with a fail.
  ToolStep frame(Navigation nav, App& app, Clock::time_point now, bool hidden) override;
  void window_closing(App& app) override;

  const SoakState& state() const { return state_; }
  bool finished() const { return std::holds_alternative<Finished>(state_); }
  Clock::duration duration() const { return duration_; }

 private:
  SoakRun(ExitCodeCell exit_code, Clock::duration duration, Clock::time_point now)
      : exit_code_(std::move(exit_code)), duration_(duration), state_(Waiting{now, std::nullopt}) {}
  Navigation tick_waiting(Waiting& waiting, Navigation nav, App& app, Clock::time_point now);
  Navigation tick_running(Running& running, Navigation nav, App& app, Clock::time_point now, bool hidden);

  ExitCodeCell exit_code_;
  Clock::duration duration_;
  SoakState state_;
};

// Counts what reaches std::terminate on the workers' panic counter, then hands over to the
// handler that was there before. Installed once per process however often it is called.
void install_panic_hook();

}  // namespace tarlumen::app::soak
