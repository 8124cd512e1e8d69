// The clap test as its hosts (the settings' calibration section, the wizard's latency step)
// own it: one state object whose `ui` both advances the run by a frame and draws the panel.
// A run plays the click track through the transport with the onset detector on, keeps the
// onsets heard during the measured clicks and fits them to the clicks when the track ends.
#pragma once

#include <chrono>
#include <string_view>
#include <vector>

#include "screens/latency/calibration_state.hpp"

namespace tarlumen::app {
class App;
namespace ui {
class Ui;
}
}  // namespace tarlumen::app

namespace tarlumen::app::screens::latency {

inline constexpr const char* kLatencyLogTarget = "tarlumen_app::screens::latency";
// A click track that is not ready this long after the start ends the attempt.
inline constexpr std::chrono::seconds prepare_timeout{5};

class LatencyCalibration {
 public:
  LatencyCalibration();

  // Starts a run (aborting a running one first); without live input nothing changes.
  void start(App& app);
  // Stops a running test; a finished result stays.
  void abort(App& app);
  // Advances by one frame, then draws the panel. Called once per frame while it is visible.
  void ui(ui::Ui& ui, App& app);
  // The frame's step on its own (the start of `ui`).
  void advance(App& app);
  // Saves `manual_ms` for the devices in use (manual unless it is the measured value).
  void save(App& app);

  // `manual_ms` is the App's current latency and that latency is stored for these devices.
  bool saved(const App& app) const;
  // What a save of `manual_ms` would record as `manual`.
  bool manual() const;
  bool running() const { return is_running(state); }
  // The progress circle's intensity this frame (0 .. 1).
  float pulse_intensity() const;

  LatencyCalState state = state::Idle{};
  ClickSchedule schedule;       // clicks, scored, run_s
  std::vector<double> onsets;   // song seconds, at most kMaxOnsets
  std::vector<double> scratch;  // capture seconds taken this frame
  double manual_ms = 0.0;
  bool value_initialised = false;

 private:
  void stop_listening(App& app, bool unload);
  void fail_to_load(App& app, std::string_view error, bool unload);
  void finish(App& app);

  std::chrono::steady_clock::time_point prepare_started_{};
  // The engine's finished flag was read false since Play: from then on it is this run's own.
  bool finished_flag_cleared_ = false;
  double song_time_ = 0.0;  // read in this frame's advance
};

// The panel's drawing for the current state (advance not included).
void draw_panel(ui::Ui& ui, App& app, LatencyCalibration& test);

}  // namespace tarlumen::app::screens::latency
