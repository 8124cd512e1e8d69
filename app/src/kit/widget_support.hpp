// What the kit's widgets share: the look of the current theme (palette and the two outlines
// the toolkit's visuals give), the focus ring, hover tooltips with a delay, this frame's key
// presses, the pointer position, the arrow-key focus lock and one-line truncation with "…".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "theme/choices.hpp"
#include "theme/palette.hpp"
#include "theme/style.hpp"
#include "ui/popup_list.hpp"
#include "ui/frame_input.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::kit {

using theme::Colour;
using theme::Palette;
using theme::Stroke;

struct Look {
  Theme theme = Theme::Dark;
  Palette palette;
  Stroke inactive_outline;   // 1 px border_strong; 1.5 px #ffffff in high contrast
  Stroke selection_outline;  // 2 px accent; 2.5 px in high contrast (the focus ring)
  bool high_contrast() const { return palette.high_contrast(); }
};

Look look_of(Theme theme);
// The popup lists' look: Palette.card, text, raised under the pointer, the selected item in
// on_accent over accent_fill, the toolkit's menu margin inside.
ui::ListLook list_look(ui::Ui& ui);
// The current theme of the region's context (Dark without a context).
Look look(ui::Ui& ui);

// The focus ring of the layer, so kit widgets and the layer's own widgets draw the same ring.
using ui::paint_focus_ring;

// A widget's id within its region: the explicit id when given, else the label and the kind.
std::string widget_id(std::string_view id, std::string_view label, std::string_view kind);

// Tooltip delay of the context in seconds (0.5 unless set; the gallery uses 0).
void set_tooltip_delay(ui::Context& context, double seconds);
// Shows `text` as the hover tooltip of `response` once the pointer has rested on it for the delay.
void hover_tooltip(ui::Ui& ui, const ui::Response& response, std::string_view text);

// The key events of the current frame, published by the frame handler inside the frame
// before drawing (App::ui calls it with the frame's input).
void set_frame_keys(ui::Context& context, const ui::FrameInput& input);
// Presses of `key` in this frame, repeats included; without published events, the toolkit's
// key state (at most one press a frame).
int key_presses(ui::Ui& ui, ui::Key key);
// The window has keyboard focus (as the last published frame input says; true when unknown).
bool window_focused(ui::Ui& ui);
// The focus ring is shown: the widget has keyboard focus and the window has focus.
bool shows_focus(ui::Ui& ui, const ui::Response& response);
// Space or Enter was pressed this frame (a keyboard activation of the focused widget).
bool keyboard_activation(ui::Ui& ui);
// Keeps Left and Right from moving keyboard focus away from the focused widget this frame.
void lock_horizontal_arrows(ui::Ui& ui);
// Keeps Up and Down from moving keyboard focus away from the focused widget this frame.
void lock_vertical_arrows(ui::Ui& ui);
// Presses of `key` with Ctrl held in this frame (from the published events only).
int ctrl_key_presses(ui::Ui& ui, ui::Key key);

// The pointer position in logical px, when the pointer is over the window.
std::optional<ui::Vec2> pointer_pos(ui::Ui& ui);
// The pointer is over `rect` (and over the region's window).
bool pointer_over(ui::Ui& ui, ui::Rect rect);

// `text` with each line break (CR, LF or CR LF) replaced by a space, for texts that must stay
// on one line (a song title from a file may hold one).
std::string one_line(std::string_view text);
// `text` on one line (`one_line`), cut at a code point boundary and ended with "…" when wider
// than `width`.
std::string truncate_to_width(ui::Painter& painter, theme::Font font, std::string_view text, float width);

// Rounds to the nearest 1/32 px, as the layout does for edges and spaces.
float round_to_32nd(float v);

}  // namespace tarlumen::app::kit
