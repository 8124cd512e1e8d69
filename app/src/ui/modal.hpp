// Modal layers: a backdrop window over the whole window that takes the pointer, and above it
// a window at a rectangle chosen by the caller. Nested modals stack in drawing order; the one
// drawn last in the previous frame is the topmost.
#pragma once

#include <functional>
#include <string_view>

#include "ui/ui.hpp"

namespace tarlumen::app::ui {

struct ModalLayers {
  Response backdrop;  // clicks on the backdrop (outside the frame)
  Response frame;     // the area of the framed window
  bool topmost = false;
  bool popup_was_open = false;  // a popup was open at the end of this modal's previous frame
};

// `frame_of` gives the framed window's rect from the content height measured in the previous
// frame (0 before the first); `paint_backdrop` paints into the backdrop layer (fill, shadow,
// the frame's fill) and `body` lays out the content in a region at `content_of(frame)`.
// Without a toolkit frame everything is painted into `parent`'s painter over `parent`'s area.
ModalLayers modal_layers(Ui& parent, std::string_view id, const std::function<Rect(float content_height)>& frame_of,
                         const std::function<Rect(Rect frame)>& content_of,
                         const std::function<void(Painter&, Rect screen, Rect frame)>& paint_backdrop,
                         const std::function<void(Ui&)>& body);

}  // namespace tarlumen::app::ui
