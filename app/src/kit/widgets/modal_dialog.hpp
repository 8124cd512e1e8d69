// Dialogs: a modal window centred above a black backdrop (alpha 100) that covers the whole
// window and takes the pointer, in the popup frame of the style with a 24-px inner margin.
// The content is a fixed width, at most the window's width less 96 px.
#pragma once

#include <functional>
#include <string_view>

#include "kit/metrics.hpp"
#include "kit/widget_support.hpp"

namespace tarlumen::app::kit {

inline constexpr float kDialogMargin = kSpaceXl;
inline constexpr Colour kDialogBackdrop{0, 0, 0, 100};

struct ModalResponse {
  ui::Response content;   // the dialog's frame
  ui::Response backdrop;  // the backdrop around it
  bool close_asked = false;     // a widget inside called close_dialog
  bool escape_pressed = false;  // Escape was pressed this frame
  bool topmost = false;         // no other modal lies above this one
  bool popup_was_open = false;  // a menu or combo-box list was open (Escape belongs to it)
};

// The content width of a dialog of `width` in a window `window_width` wide.
float dialog_content_width(float width, float window_width);

// Draws the dialog `id` with its content laid out top-down by `body`.
ModalResponse modal_dialog(ui::Ui& ui, std::string_view id, float width, const std::function<void(ui::Ui&)>& body);

// Called by a widget inside a dialog's body (its Close or Cancel button): the dialog reports
// close_asked for this frame.
void close_dialog(ui::Ui& inside);

// A primary click on the backdrop this frame, a close asked from inside, or Escape this frame
// while the dialog is the topmost modal and no popup is open.
bool clicked_or_escape(const ModalResponse& response);

}  // namespace tarlumen::app::kit
