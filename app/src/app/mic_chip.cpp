/*
 * Gathers the App's microphone state into a plain value, hands it to the shell's drawing code and
 * acts on the answer. Both drawing functions take the same path: build the chip, draw it, then
 * refresh the level stamp if the meter was shown.
 */
#include "app/mic_chip.hpp"

#include <chrono>

#include "app/app.hpp"
#include "shell/status_chip.hpp"

namespace tarlumen::app {
namespace {

// The meter is on screen: keep the analysis thread asking for repaints while it is.
bool take_result(App& app, const shell::MicChipResult& result) {
  if (result.meter_shown && app.audio) app.audio->stamp_level_view(std::chrono::steady_clock::now());
  return result.audio_settings;
}

}  // namespace

shell::MicChip mic_chip(const App& app, MicStatus status) {
  shell::MicChip chip;
  chip.status = status;
  chip.language = app.settings.lang;
  chip.error = app.audio_status.error;
  // Status, language and error are already filled in, so a failed start can still be explained
  // without a service.
  if (!app.audio) return chip;
  auto input = app.audio->input_device_label();
  // A device whose analysis has stopped is left out, and the level fields keep their defaults.
  if (app.audio->analysis_running() && input) {
    chip.device = std::move(input);
    const InputLevel level = app.audio->level();
    chip.peak = level.peak;
    chip.dbfs = level.dbfs;
    chip.noise_gate = app.audio->noise_gate();
  }
  return chip;
}

bool audio_status_chip(ui::Ui& ui, App& app, bool compact) {
  return take_result(app, shell::audio_status_chip(ui, mic_chip(app, app.audio_status.mic), compact));
}

bool mic_status_panel(ui::Ui& ui, App& app, MicStatus status) {
  return take_result(app, shell::mic_status_panel(ui, mic_chip(app, status)));
}

}  // namespace tarlumen::app
