/*
 * Feeds the audio service's pitch frames into state_ and draws the tuner from it on each pass.
 * Frames are taken before the region is checked, so the trace keeps up even in a pass that draws
 * nothing. Without a live input the body becomes an empty state, and its button leads to the audio
 * settings just as the header's does. While the view centre is easing, each draw requests the next
 * one.
 */
#include "screens/tuner/tuner_screen.hpp"

#include "app/app.hpp"
#include "kit/metrics.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/header.hpp"
#include "screens/tuner/pitch_view.hpp"
#include "tarlumen/core/log.hpp"
#include "theme/texts.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::screens::tuner {
namespace {

// The audio service exists, has an analysis worker, and its thread still runs.
bool live_input(const App& app) { return app.audio && app.audio->has_analysis() && app.audio->analysis_running(); }

}  // namespace

void TunerScreen::on_enter(App& app) {
  if (!app.audio) {
    log::debug(kTunerLogTarget, "tuner opened without audio");
    return;
  }
  app.audio->stamp_level_view(app.window.last_frame_at.value_or(std::chrono::steady_clock::now()));
  // Frames that queued while another screen was shown never reach the trace.
  app.audio->take_frames(intake_);
  const std::size_t stale = intake_.size();
  log::debug(kTunerLogTarget, "tuner opened", {{"stale_frames", static_cast<std::uint64_t>(stale)}});
}

void TunerScreen::on_exit(App&) {
  log::debug(kTunerLogTarget, "tuner closed", {{"trace_points", static_cast<std::uint64_t>(state_.trace.size())}});
}

Navigation TunerScreen::ui(ScreenRegion& region, App& app) {
  const auto now = app.window.last_frame_at.value_or(std::chrono::steady_clock::now());
  const bool live = live_input(app);
  if (live) {
    app.audio->stamp_level_view(now);
    app.audio->take_frames(intake_);
    for (const pitch::PitchFrame& frame : intake_) push_frame(frame);
  }
  if (region.ui == nullptr) return Navigation::none();
  ui::Ui& ui = *region.ui;

  kit::ScreenHeader header;
  header.title = tr(app.settings.lang, Text::tuner);
  header.status_chip = app.status_chip();
  header.compact = ui.available_width() < 720.0F;
  bool open_settings = kit::screen_header(ui, header).audio_settings;
  ui.add_space(kit::kSpaceL);

  if (live) {
    app.audio->stamp_level_view(now);
    pitch_panel(ui, app, app.audio->level());
  } else {
    // The |= always evaluates its right side, so the empty state is drawn even when the header
    // button was clicked, and that click is kept.
    open_settings |= kit::empty_state(ui, theme::Icon::mic_off, tr(app.settings.lang, Text::no_microphone_check_settings),
                                      tr(app.settings.lang, Text::open_settings));
  }
  if (!open_settings) return Navigation::none();
  return Navigation::open(ScreenId::Settings, SettingsSection::Audio);
}

void TunerScreen::pitch_panel(ui::Ui& ui, App& app, std::optional<InputLevel> level) {
  tuner::refresh_axis_labels(state_, app.settings.lang);
  const ui::Vec2 available = ui.available_size();
  const auto now = app.window.last_frame_at.value_or(std::chrono::steady_clock::now());
  // The first draw has no earlier time, and its dt of 0 leaves the view centre unmoved unless it
  // is already within 0.01 of the target.
  const float dt = last_draw_ ? std::chrono::duration<float>(now - *last_draw_).count() : 0.0F;
  last_draw_ = now;
  tuner::PitchViewInput input;
  input.lang = app.settings.lang;
  input.names = app.settings.note_names;
  input.level = level;
  // Both sizes come from the panel's visible height, taken before the scroll area opens, so they
  // don't depend on the length of the scrolled content.
  input.readout_size = tuner::readout_size(available.y);
  input.panel_height = available.y;
  input.dt = dt;
  bool easing = false;
  ui.scroll_area("tuner", available, [&](ui::Ui& body) { easing = tuner::pitch_view(body, state_, input); });
  if (easing) app.host().request_repaint();
}

}  // namespace tarlumen::app::screens::tuner
