// The pause dialog (menu, quit confirmation, latency page) and the audio-failure panel. They
// only yield PauseActions; GameScreen::pause_menu applies them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "screens/game/game_screen.hpp"
#include "theme/choices.hpp"
#include "theme/texts.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::screens::game {

// What the dialog draws from: the page, the edited latency and the focus request.
struct PauseDialogInput {
  PausePage page = PausePage::Menu;
  double latency_edit_ms = 0.0;
  bool focus = false;
  Language lang = Language::En;
};
struct PauseDialogOutput {
  std::optional<PauseAction> action;
  double latency_edit_ms = 0.0;  // after the stepper's clicks
  bool backdrop_clicked = false;
};

PauseDialogOutput pause_frame(ui::Ui& ui, const PauseDialogInput& input);
// The title and the page inside the frame.
std::optional<PauseAction> pause_body(ui::Ui& ui, const PauseDialogInput& input, double& latency_edit_ms);
std::optional<PauseAction> quit_confirm_buttons(ui::Ui& ui, bool focus, Language lang);
// The minus button, the value box and the plus button; changes the value in place.
void latency_stepper(ui::Ui& ui, double& value_ms, bool focus, Language lang);
std::optional<PauseAction> latency_buttons(ui::Ui& ui, Language lang);

// The failure reason as the panel's detail text.
Text failure_detail(const std::optional<app::game::StartFailure>& reason);
// The panel shown instead of everything else while the session has failed.
std::optional<PauseAction> audio_failure_panel(ui::Ui& ui, const std::optional<app::game::StartFailure>& reason, bool& focus,
                                               bool audio_present, Language lang);
std::optional<PauseAction> failure_buttons(ui::Ui& ui, bool& focus, bool audio_present, Language lang);

}  // namespace tarlumen::app::screens::game
