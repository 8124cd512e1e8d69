// The App's side of the audio status chip: the chip's values read from the App, and what the
// chip's answer asks of it (the level stamp while the meter is on screen).
#pragma once

#include "shell/mic_chip.hpp"

namespace tarlumen::app {

class App;
namespace ui {
class Ui;
}

// The chip's values for `status` from the App's settings, audio service and audio error.
shell::MicChip mic_chip(const App& app, MicStatus status);

// The chip of a screen header for the App's microphone state; true in the frame in which the
// popup's "Audio settings" button was clicked.
bool audio_status_chip(ui::Ui& ui, App& app, bool compact);

// The popup's contents for `status`; true when "Audio settings" was clicked.
bool mic_status_panel(ui::Ui& ui, App& app, MicStatus status);

}  // namespace tarlumen::app
