// The few toolkit operations that widgets outside this folder need beyond the public toolkit
// interface: frame and window state, visibility, the arrow-key focus lock, closing popups,
// growing a window's content and the toolkit's id hash. Only ui/ reaches into the toolkit's
// internals.
#pragma once

#include <string_view>

#include "ui/geometry.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::ui {

// A toolkit frame is being built (between its start and its render).
bool within_frame();
// A toolkit window is current, so widgets can be submitted.
bool in_window();
// The pointer hovers the current window (not a window above it).
bool current_window_hovered();
// Whether an area of a region shows in the current clip, so painters can skip hidden rows;
// true without a toolkit context (tests, offline painting) or outside a window.
bool rect_visible(Ui& ui, Rect rect);
// Keeps Left and Right from moving keyboard focus away from the focused widget this frame.
void cancel_horizontal_focus_move();
// Closes every open popup.
void close_popups();
// Makes the current window's content reach at least `y` (logical px), so it scrolls that far.
void extend_content_to(const Context& context, float y);
// The id of the toolkit widget submitted last (a text field drawn by the toolkit itself).
Id last_item_id();
// The toolkit's hash of a text, as it makes ids.
Id hash_text(std::string_view text, Id seed = 0);


}  // namespace tarlumen::app::ui
