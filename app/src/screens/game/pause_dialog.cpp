// The pause dialog's frame and pages, and the audio-failure panel.
#include "screens/game/pause_dialog.hpp"

#include <algorithm>

#include "app/error_text.hpp"
#include "kit/current_palette.hpp"
#include "kit/metrics.hpp"
#include "kit/widget_support.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/modal_dialog.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::screens::game {

namespace {

using theme::TextRole;

// Draws the pages of the pause dialog and the audio-failure panel, and reports a click as a
// PauseAction without carrying it out. pause_frame opens the modal and pause_body fills it for the
// current page, passing the edited latency in and out so that the screen keeps the draft between
// frames. The failure panel stands apart from the dialog and is drawn without a modal. A focus
// flag travels down to one button per page; it is meant for a single frame, and the failure panel
// clears it itself while the dialog's caller does so beforehand.
void take_focus_if(bool focus, const ui::Response& r) {
  if (focus) ui::inject_focus(r.id);
}

// Call sites use designated initialisers, which must follow the declaration order, so moving a
// field here breaks them.
struct ButtonSpec {
  std::string_view label;
  float min_width = 0.0F;
  std::optional<theme::Icon> icon = std::nullopt;
  bool secondary = false;
  bool small = false;
};

bool button(ui::Ui& ui, const ButtonSpec& spec, bool focus = false) {
  kit::IconButton b;
  b.label = spec.label;
  b.min_width = spec.min_width;
  b.icon = spec.icon;
  b.secondary = spec.secondary;
  b.small = spec.small;
  const ui::Response r = kit::icon_button(ui, b);
  // Focus can only be given after the widget has been added, because its id comes from the
  // response.
  take_focus_if(focus, r);
  return r.clicked;
}

// Closed shares the menu's title, just as pause_body draws the menu for it.
Text page_title(PausePage page) {
  switch (page) {
    case PausePage::ConfirmQuit:
      return Text::quit_attempt_question;
    case PausePage::Latency:
      return Text::adjust_latency;
    case PausePage::Menu:
    case PausePage::Closed:
      break;
  }
  return Text::paused;
}

}  // namespace

// The row runs right to left, so the confirming button stands at the right edge and Cancel to its
// left. Cancel takes the focus: a key press straight after the page opens then goes back to the
// menu and does not end the attempt.
std::optional<PauseAction> quit_confirm_buttons(ui::Ui& ui, bool focus, Language lang) {
  std::optional<PauseAction> action;
  ui.scope_sized({ui.available_width(), kit::kControlHeight}, ui::Layout::right_to_left(ui::Align::Center), [&](ui::Ui& row) {
    if (button(row, {.label = tr(lang, Text::quit_attempt_confirm), .small = true})) action = PauseAction::Quit;
    if (button(row, {.label = tr(lang, Text::cancel), .secondary = true}, focus)) action = PauseAction::BackToMenu;
  });
  return action;
}

// Edits value_ms in place, one latency_step per click: 40 becomes 35 or 45. This is only the
// draft; nothing is applied until ApplyLatency is yielded.
void latency_stepper(ui::Ui& ui, double& value_ms, bool focus, Language lang) {
  const theme::Palette palette = kit::current_palette(ui);
  ui.horizontal([&](ui::Ui& row) {
    const ui::Response minus = kit::icon_square_button(row, theme::Icon::minus, "\u2212");
    take_focus_if(focus, minus);
    // Handled before the text is built, so a minus click shows in the same frame. The plus click
    // comes after the text has been painted and shows in the next one.
    if (minus.clicked) value_ms = latency_step(value_ms, -1);
    // A fixed width keeps the plus button in place while the text changes length, for example from
    // "-5 ms" to "+300 ms".
    const ui::Rect box = row.allocate_exact_size({120.0F, 36.0F}).rect;
    const std::string text = latency_value(value_ms, tr(lang, Text::ms));
    const ui::Vec2 extent = row.painter().text_size(TextRole::PanelTitle, text);
    row.painter().text({box.center().x - extent.x / 2.0F, box.center().y - extent.y / 2.0F}, TextRole::PanelTitle,
                       palette.text, text);
    if (kit::icon_square_button(row, theme::Icon::plus, "+").clicked) value_ms = latency_step(value_ms, 1);
  }, 36.0F);
}

// Takes no focus flag because on this page the stepper's minus button has already received it.
std::optional<PauseAction> latency_buttons(ui::Ui& ui, Language lang) {
  std::optional<PauseAction> action;
  ui.scope_sized({ui.available_width(), kit::kControlHeight}, ui::Layout::right_to_left(ui::Align::Center), [&](ui::Ui& row) {
    if (button(row, {.label = tr(lang, Text::apply_restart), .small = true})) action = PauseAction::ApplyLatency;
    if (button(row, {.label = tr(lang, Text::cancel), .secondary = true})) action = PauseAction::BackToMenu;
  });
  return action;
}

std::optional<PauseAction> pause_body(ui::Ui& ui, const PauseDialogInput& input, double& latency_edit_ms) {
  const theme::Palette palette = kit::current_palette(ui);
  const Language lang = input.lang;
  // No vertical spacing by default: the text pages set their gaps with add_space, and only the
  // menu turns spacing on for its buttons.
  ui.set_spacing({kit::kSpaceS, 0.0F});
  ui.label(tr(lang, page_title(input.page)), TextRole::Heading, palette.text);
  ui.add_space(kit::kSpaceM);
  std::optional<PauseAction> action;
  // Read once before the buttons are added, so all four menu entries get the same full width.
  const float width = ui.available_width();
  switch (input.page) {
    case PausePage::Closed:
    case PausePage::Menu: {
      ui.set_spacing({kit::kSpaceS, kit::kSpaceS});
      // Each entry is drawn whether or not an earlier one was clicked; returning early would make
      // the rest of the menu vanish for that frame.
      const auto row = [&](Text label, theme::Icon glyph, bool secondary, PauseAction yields, bool focus) {
        if (button(ui, {.label = tr(lang, label), .min_width = width, .icon = glyph, .secondary = secondary}, focus)) {
          action = yields;
        }
      };
      row(Text::resume, theme::Icon::play, false, PauseAction::Resume, input.focus);
      row(Text::restart, theme::Icon::rotate_ccw, true, PauseAction::Restart, false);
      row(Text::adjust_latency, theme::Icon::clock, true, PauseAction::OpenLatency, false);
      row(Text::quit_game, theme::Icon::log_out, true, PauseAction::OpenQuitConfirm, false);
      break;
    }
    case PausePage::ConfirmQuit:
      ui.label(tr(lang, Text::progress_attempt_lost), TextRole::Body, palette.text_muted);
      ui.add_space(kit::kSpaceL);
      action = quit_confirm_buttons(ui, input.focus, lang);
      break;
    case PausePage::Latency:
      ui.label(tr(lang, Text::latency_help), TextRole::Body, palette.text_muted);
      ui.add_space(kit::kSpaceM);
      latency_stepper(ui, latency_edit_ms, input.focus, lang);
      ui.add_space(kit::kSpaceL);
      action = latency_buttons(ui, lang);
      break;
  }
  return action;
}

PauseDialogOutput pause_frame(ui::Ui& ui, const PauseDialogInput& input) {
  PauseDialogOutput out;
  // Copied first because the screen stores this value back after every dialog frame. On pages
  // without the stepper the draft passes through unchanged; without the copy it would be lost.
  out.latency_edit_ms = input.latency_edit_ms;
  // Escape is counted by the screen (repeats included), so only the backdrop is read here.
  const kit::ModalResponse modal = kit::modal_dialog(ui, "pause_dialog", 380.0F, [&](ui::Ui& content) {
    out.action = pause_body(content, input, out.latency_edit_ms);
  });
  out.backdrop_clicked = modal.backdrop.clicked;
  return out;
}

// A failure without a recorded reason falls back to the general text, so the panel's second line
// is never empty.
Text failure_detail(const std::optional<app::game::StartFailure>& reason) {
  return reason ? app::start_error_text(*reason) : Text::could_not_start_attempt_audio;
}

std::optional<PauseAction> failure_buttons(ui::Ui& ui, bool& focus, bool audio_present, Language lang) {
  std::optional<PauseAction> action;
  const float spacing = ui.spacing().x;
  // Exactly two 180 px buttons plus the one gap between them. With that width the top-down layout
  // of the panel can centre the pair as a block.
  ui.scope_sized({360.0F + spacing, 44.0F}, ui::Layout::left_to_right(ui::Align::Center), [&](ui::Ui& row) {
    if (button(row, {.label = tr(lang, Text::back), .min_width = 180.0F, .secondary = true}, focus)) {
      action = PauseAction::Quit;
    }
    // Cleared through the reference, which in GameScreen::ui is focus_pending, once Back has taken
    // the focus. Left set, it would pull the focus back to this button on every frame and Retry
    // could not be reached by keyboard.
    focus = false;
    // Retry stays visible but cannot be clicked without an audio session; Back works either way.
    row.disabled(!audio_present, [&](ui::Ui& inner) {
      if (button(inner, {.label = tr(lang, Text::retry), .min_width = 180.0F, .icon = theme::Icon::rotate_ccw, .small = true})) {
        action = PauseAction::Restart;
      }
    });
  });
  return action;
}

std::optional<PauseAction> audio_failure_panel(ui::Ui& ui, const std::optional<app::game::StartFailure>& reason, bool& focus,
                                               bool audio_present, Language lang) {
  const theme::Palette palette = kit::current_palette(ui);
  std::optional<PauseAction> action;
  ui.scope(ui::Layout::top_down(ui::Align::Center), [&](ui::Ui& panel) {
    panel.set_spacing({kit::kSpaceM, 0.0F});
    // Starts the panel a quarter of the way down: 400 px of height gives a 100 px gap, and below
    // 96 px the gap stays at 24.
    panel.add_space(kit::round_to_32nd(std::max(24.0F, panel.available_size().y / 4.0F)));
    kit::icon_glyph(panel, theme::Icon::triangle_alert, 40.0F, palette.warning);
    panel.add_space(kit::kSpaceM);
    panel.label(tr(lang, Text::could_not_start_attempt_audio), TextRole::PanelTitle, palette.text);
    panel.label(tr(lang, failure_detail(reason)), TextRole::Body, palette.text_muted);
    panel.add_space(kit::kSpaceL);
    action = failure_buttons(panel, focus, audio_present, lang);
  });
  return action;
}

}  // namespace tarlumen::app::screens::game
