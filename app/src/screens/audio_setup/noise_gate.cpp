/*
 * Turns a few seconds of a silent room into the noise gate of the running audio. Clicking the
 * record button calls start, which opens a recording; each later draw of the panel first drains
 * the analyzer's new frames into it, so a capture advances only while the panel is drawn. Once
 * enough capture time has passed, or the deadline has, finish turns the levels into a threshold or
 * into NoSignal. The recording exists only while a capture runs and so serves as the running flag;
 * the outcome stays behind for the panel to show.
 */
#include "screens/audio_setup/noise_gate.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/app.hpp"
#include "kit/current_palette.hpp"
#include "kit/metrics.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/labels.hpp"
#include "kit/widgets/meters.hpp"
#include "screens/audio_setup/devices.hpp"
#include "tarlumen/audio/calibration.hpp"
#include "tarlumen/core/log.hpp"
#include "theme/texts.hpp"
#include "ui/ui.hpp"
#include "workers/db_jobs.hpp"

namespace tarlumen::app::screens::audio_setup {

namespace {

constexpr float kProgressMaxWidth = 360.0F;

bool live_input(const App& app) { return app.audio && app.audio->has_analysis() && app.audio->analysis_running(); }

// Ends the capture on every path: the levels are moved out first because the reset destroys their
// owner. A caller's reference into the recording is dangling afterwards, so this must be its last
// step.
void finish(NoiseGateCapture& capture, App& app) {
  const std::vector<float> levels = std::move(capture.recording->levels);
  capture.recording.reset();
  const std::size_t n = levels.size();
  // 49 levels end as NoSignal and leave the gate as it was; 50 are enough for a threshold.
  if (n < kMinNoiseLevels) {
    log::warn(kAudioSetupLogTarget, "noise capture got too few frames", {{"frames", n}});
    capture.outcome = noise::NoSignal{};
    return;
  }
  const float threshold = tarlumen::audio::noise_gate_threshold(levels);
  log::info(kAudioSetupLogTarget, "noise gate calibrated", {{"dbfs", threshold}, {"frames", n}});
  if (app.audio) {
    app.audio->set_noise_gate(threshold);
    const std::optional<std::string> input = app.audio->input_device();
    // The level is stored per profile and input device, so without either one the gate applies to
    // the running audio only.
    if (app.active_profile && input) {
      app.pending_replies.push_back(
          app.db.request(workers::save_noise_gate_job(app.active_profile->id, *input, threshold, app.unix_time())));
    }
  }
  capture.outcome = noise::Calibrated{threshold};
}

}  // namespace

void NoiseGateCapture::start(App& app, std::chrono::steady_clock::time_point now) {
  outcome = std::monostate{};
  if (!live_input(app)) {
    log::warn(kAudioSetupLogTarget, "noise capture is impossible: no microphone");
    outcome = noise::NoSignal{};
    return;
  }
  app.audio->stamp_level_view(now);
  // The history holds only pitch frames, so every entry dropped here is a stale one.
  std::vector<pitch::PitchFrame> stale_frames;
  // Emptying the queue here keeps sounds from before the click out of the measurement.
  app.audio->take_frames(stale_frames);
  const std::size_t stale = stale_frames.size();
  log::debug(kAudioSetupLogTarget, "noise capture started", {{"duration_s", kNoiseCaptureS}, {"stale_frames", stale}});
  SilenceRecording fresh;
  fresh.levels.reserve(kMaxNoiseLevels);
  // Capture time begins with the first frame, not with the click, so the two extra seconds allow
  // for a late first frame; they also end a capture that receives none.
  fresh.deadline = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(kNoiseCaptureS)) + noise_capture_grace;
  recording = std::move(fresh);
}

void advance_noise_capture(NoiseGateCapture& capture, App& app) {
  if (!capture.recording) return;
  if (!app.audio) {
    finish(capture, app);
    return;
  }
  SilenceRecording& r = *capture.recording;
  const auto now = app.now();
  app.audio->stamp_level_view(now);
  // The frames of this frame still count when the deadline has passed; none after the
  // frame that completes the three seconds do.
  const bool due = now >= r.deadline;
  bool done = false;
  std::vector<pitch::PitchFrame> frames;
  app.audio->take_frames(frames);
  for (const pitch::PitchFrame& frame : frames) {
    if (done) break;
    // Times count from the first finite one: with a first frame at 12.5, a frame at 15.5 gives 3.0
    // and completes the capture. The max keeps the progress from running backwards.
    if (std::isfinite(frame.time_s)) {
      if (!r.start_time) r.start_time = frame.time_s;
      r.elapsed_s = std::max(r.elapsed_s, frame.time_s - *r.start_time);
    }
    // Non-finite levels are left out of the threshold's input. At 512 levels the list stops
    // growing, but the time still advances.
    if (std::isfinite(frame.level_dbfs) && r.levels.size() < kMaxNoiseLevels) r.levels.push_back(frame.level_dbfs);
    done = r.elapsed_s >= r.duration_s;
  }
  if (done || due) finish(capture, app);
}

void noise_gate_panel(NoiseGateCapture& capture, ui::Ui& ui, App& app) {
  advance_noise_capture(capture, app);
  const theme::Palette p = kit::current_palette(ui);
  const Language lang = app.settings.lang;
  kit::place_label(ui, {std::string(tr(lang, Text::stay_quiet)), theme::TextRole::Body, p.text},
                   kit::Overflow::Wrap);
  ui.add_space(kit::kSpaceS);
  if (live_input(app)) {
    app.audio->stamp_level_view(app.now());
    const InputLevel level = app.audio->level();
    kit::level_meter_row(ui, level.peak, level.dbfs, true, app.audio->noise_gate());
    ui.add_space(kit::kSpaceS);
  }
  // Disabled while recording, so a second click cannot restart a running capture.
  ui.disabled(capture.recording.has_value(), [&](ui::Ui& cell) {
    kit::IconButton record;
    record.label = tr(lang, Text::record_silence);
    record.icon = theme::Icon::mic;
    if (kit::icon_button(cell, record, "record_silence").clicked) capture.start(app, app.now());
  });
  if (capture.recording) {
    const SilenceRecording& r = *capture.recording;
    kit::place_label(ui, {std::string(tr(lang, Text::recording_silence)), theme::TextRole::Body, p.text});
    // 1.5 s of 3 s gives 0.5; a zero duration shows a full bar instead of dividing by zero.
    const float fraction =
        r.duration_s > 0.0 ? static_cast<float>(std::clamp(r.elapsed_s / r.duration_s, 0.0, 1.0)) : 1.0F;
    ui.scope_sized({std::min(ui.available_width(), kProgressMaxWidth), 6.0F}, ui::Layout::top_down(),
                   [&](ui::Ui& bar) { kit::progress_bar(bar, fraction, tr(lang, Text::recording_silence)); });
    // Frames are taken only when the panel is drawn, so the capture asks for the next draw itself.
    app.host().request_repaint();
  }
  if (std::holds_alternative<noise::NoSignal>(capture.outcome)) {
    kit::icon_label(ui, theme::Icon::triangle_alert, tr(lang, Text::microphone_no_signal), p.warning);
  } else if (const auto* done = std::get_if<noise::Calibrated>(&capture.outcome)) {
    char value[32];
    std::snprintf(value, sizeof value, "%.0f", static_cast<double>(done->threshold_dbfs));
    kit::icon_label(ui, theme::Icon::check, std::string(tr(lang, Text::noise_threshold)) + ": " + value + " dBFS", p.success);
    if (app.active_profile) kit::muted_label(ui, tr(lang, Text::threshold_saved));
  }
}

}  // namespace tarlumen::app::screens::audio_setup
