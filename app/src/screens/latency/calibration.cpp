/*
 * Drives the clap test as a state machine that moves on by one step per call of advance. start
 * loads the click track and enters Preparing; advance sends Play once the source is ready, turns
 * capture times into song times while the track runs, and calls finish at its end to fit them. A
 * successful fit replaces manual_ms, the value that save stores. Abort, failure and finish share
 * stop_listening, so that detection is not left on after them.
 */
#include "screens/latency/calibration.hpp"

#include <algorithm>
#include <cmath>

#include "app/app.hpp"
#include "game/session_audio.hpp"
#include "tarlumen/core/log.hpp"
#include "theme/texts.hpp"

namespace tarlumen::app::screens::latency {

namespace {

bool live_input(const App& app) { return app.audio && app.audio->has_analysis() && app.audio->analysis_running(); }

app::game::SessionAudio* transport_of(App& app) { return app.audio ? app.audio->session_audio() : nullptr; }

bool has_notice(const App& app, AudioNoticeCode code) {
  const auto& n = app.audio_status.poll.notices;
  return std::find(n.begin(), n.end(), code) != n.end();
}

constexpr std::string_view kNotReadyText = "the metronome did not become ready in time";
constexpr std::string_view kSourceFailedText = "audio source failed";
constexpr std::string_view kNoTransportText = "audio is not running";

}  // namespace

LatencyCalibration::LatencyCalibration() : schedule(click_schedule()) {
  onsets.reserve(kMaxOnsets);
  scratch.reserve(kMaxOnsets);
}

// Passing unload as false suits a start that failed before its clip was loaded. Onsets still
// queued are thrown away here, so they cannot reach a later run.
void LatencyCalibration::stop_listening(App& app, bool unload) {
  if (!app.audio) return;
  if (unload) {
    if (app::game::SessionAudio* seam = transport_of(app)) seam->unload();
  }
  (void)app.audio->take_onsets();
  if (app.audio->has_analysis()) app.audio->set_onset_detection(false);
}

// Leaves state alone: advance sets Idle itself after this call, while start has not entered
// Preparing yet when it gets here.
void LatencyCalibration::fail_to_load(App& app, std::string_view error, bool unload) {
  log::warn(kLatencyLogTarget, "cannot load the calibration metronome", {{"error", error}});
  stop_listening(app, unload);
  app.host().toast(ToastLevel::Error, tr(app.settings.lang, Text::could_not_play_audio_file));
}

// State changes only after the clip has loaded. A start that fails earlier therefore leaves Idle,
// or the Done or Failed of the previous run, on show.
void LatencyCalibration::start(App& app) {
  abort(app);
  if (!live_input(app)) {
    log::warn(kLatencyLogTarget, "latency calibration is impossible: no microphone");
    return;
  }
  (void)app.audio->take_onsets();
  app.audio->set_onset_detection(true);
  app::game::SessionAudio* seam = transport_of(app);
  if (seam == nullptr) {
    fail_to_load(app, kNoTransportText, false);
    return;
  }
  seam->reset_song_timing();
  auto loaded = seam->load_clip(click_track(schedule, seam->output_rate()), 0.0, tarlumen::audio::Bus::Metronome);
  if (!loaded) {
    fail_to_load(app, loaded.error().message(), false);
    return;
  }
  log::debug(kLatencyLogTarget, "latency calibration started");
  onsets.clear();
  state = state::Preparing{};
  prepare_started_ = app.now();
  // The finished flag may still be true from an earlier source, so this run has to see it false
  // once before believing it.
  finished_flag_cleared_ = false;
  song_time_ = 0.0;
}

void LatencyCalibration::abort(App& app) {
  if (!running()) return;
  stop_listening(app, true);
  onsets.clear();
  state = state::Idle{};
  log::debug(kLatencyLogTarget, "latency calibration aborted");
}

void LatencyCalibration::finish(App& app) {
  // The fit reads onsets, which stay in place after the run; the next successful start clears
  // them. A failed fit leaves manual_ms as it was.
  state = finished_state(schedule, onsets);
  if (const auto* done = std::get_if<state::Done>(&state)) {
    const tarlumen::audio::LatencyEstimate& e = done->estimate;
    log::info(kLatencyLogTarget, "latency calibrated",
              {{"offset_ms", e.offset_ms}, {"spread_ms", e.spread_ms}, {"matched", e.matched}});
    manual_ms = e.offset_ms;
  } else {
    log::warn(kLatencyLogTarget, "latency calibration failed",
              {{"error", std::get<state::Failed>(state).error.message()}, {"onsets", onsets.size()}});
  }
  stop_listening(app, true);
}

void LatencyCalibration::advance(App& app) {
  // Done before the running check, so the manual value is there from the first frame, and only
  // once, so later frames do not overwrite the user's edits or a measured offset.
  if (!value_initialised) {
    manual_ms = app.calibration.latency_ms;
    value_initialised = true;
  }
  if (!running()) return;
  app::game::SessionAudio* seam = transport_of(app);
  // Past this check app.audio is known to exist, because transport_of returns null without it.
  if (seam == nullptr) {
    onsets.clear();
    state = state::Idle{};
    return;
  }
  if (std::holds_alternative<state::Preparing>(state)) {
    const bool failed = has_notice(app, AudioNoticeCode::SourceFailed);
    if (failed || app.now() - prepare_started_ >= prepare_timeout) {
      fail_to_load(app, failed ? kSourceFailedText : kNotReadyText, true);
      onsets.clear();
      state = state::Idle{};
      return;
    }
    const auto status = seam->source_status();
    if (status && status->ready) {
      seam->send(tarlumen::audio::RenderCommand{tarlumen::audio::RenderCommand::Play{}});
      state = state::CountIn{0};
    }
    return;
  }
  // CountIn or Measuring.
  scratch = app.audio->take_onsets();
  for (const double capture_s : scratch) {
    // An onset that has no song time is dropped. Passing the number already kept makes kMaxOnsets
    // a limit for the whole run, not for one frame.
    const std::optional<double> t = seam->song_time_at(capture_s);
    if (t && keep_onset(schedule, *t, onsets.size())) onsets.push_back(*t);
  }
  song_time_ = seam->song_time_now();
  const bool flag = seam->source_finished();
  // Uses the value from earlier frames. Readings of true, true, false, true end the run at the
  // fourth, not at the first.
  const bool flag_is_ours = flag && finished_flag_cleared_;
  if (!flag) finished_flag_cleared_ = true;
  // Any one of the three signs ends the run; the song time covers the case where neither flag is
  // seen. This frame's onsets are already stored, so the last claps count.
  if (app.audio_status.poll.finished || flag_is_ours || song_time_ >= schedule.run_s) {
    finish(app);
    return;
  }
  state = playing_state(schedule, song_time_);
}

// Equal values are not enough: a manual value of 0 with a current latency of 0 is still unsaved
// until something is stored for these devices.
bool LatencyCalibration::saved(const App& app) const { return manual_ms == app.calibration.latency_ms && app.calibration.latency_saved; }

bool LatencyCalibration::manual() const {
  const auto* done = std::get_if<state::Done>(&state);
  return done == nullptr || manual_ms != done->estimate.offset_ms;
}

void LatencyCalibration::save(App& app) { app.save_device_latency(manual_ms, manual()); }

float LatencyCalibration::pulse_intensity() const {
  // song_time_ keeps its last value after a run, so the state has to be checked or the circle
  // could stay lit.
  const bool playing = std::holds_alternative<state::CountIn>(state) || std::holds_alternative<state::Measuring>(state);
  return playing ? pulse(schedule, song_time_) : 0.0f;
}

void LatencyCalibration::ui(ui::Ui& ui, App& app) {
  advance(app);
  draw_panel(ui, app, *this);
}

}  // namespace tarlumen::app::screens::latency
