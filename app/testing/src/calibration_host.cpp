/*
 * Draws the chosen calibration panels one below another from state the host owns. The device
 * listing is started on entering, before the picker is first drawn, and leaving ends the clap test
 * and the noise capture. Drawing never asks for navigation.
 */
#include "tarlumen/app_testing/calibration_host.hpp"

#include "kit/widgets/labels.hpp"
#include "theme/texts.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::testing {

Navigation CalibrationHost::ui(ScreenRegion& region, App& app) {
  ui::Ui& ui = *region.ui;
  const Language lang = app.settings.lang;
  if (shows(CalibrationPanel::Devices)) {
    kit::section_title(ui, tr(lang, Text::microphone_and_output));
    screens::audio_setup::device_picker(devices, ui, app);
    ui.add_space(16.0F);
  }
  if (shows(CalibrationPanel::Noise)) {
    kit::section_title(ui, tr(lang, Text::room_noise));
    screens::audio_setup::noise_gate_panel(noise, ui, app);
    ui.add_space(16.0F);
  }
  if (shows(CalibrationPanel::Latency)) {
    kit::section_title(ui, tr(lang, Text::audio_latency));
    latency.ui(ui, app);
  }
  return Navigation::none();
}

void CalibrationHost::on_enter(App& app) {
  if (shows(CalibrationPanel::Devices)) screens::audio_setup::start_listing(devices, app.pool);
}

void CalibrationHost::on_exit(App& app) {
  latency.abort(app);
  // A fresh capture replaces the old one, while `devices` keeps what its slot holds.
  noise = {};
}

}  // namespace tarlumen::app::testing
