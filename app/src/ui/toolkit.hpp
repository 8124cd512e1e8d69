// The few toolkit operations that widgets outside this folder need beyond the public toolkit
// interface: frame and window state, visibility, the arrow-key focus lock, closing popups,
// growing a window's content and the toolkit's id hash. Only ui/ reaches into the toolkit's
// internals.
#pragma once

#include <optional>
#include <string>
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
// Keeps Up and Down from moving keyboard focus away from the focused widget this frame.
void cancel_vertical_focus_move();
// Gives the toolkit widget submitted last (a text field) the keyboard focus from the next frame.
void focus_last_item();
// The toolkit widget submitted last stopped being edited this frame (Enter, a click elsewhere).
bool last_item_deactivated();
// Closes every open popup.
void close_popups();
// Makes the current window's content reach at least `y` (logical px), so it scrolls that far.
void extend_content_to(const Context& context, float y);
// The id of the toolkit widget submitted last (a text field drawn by the toolkit itself).
Id last_item_id();
// Empties what the text field `field` shows while it is being edited: the toolkit edits its
// own copy of the text and writes it back to the caller's each frame, so a text the caller
// emptied would come back. Nothing happens when the field is not being edited.
void empty_edited_text(Id field);
// The toolkit's hash of a text, as it makes ids.
Id hash_text(std::string_view text, Id seed = 0);

// For pictures and tests of hovered and focused states, which no real pointer or keyboard
// drives. A window is named as the toolkit names it; a child window's name comes from
// child_window_name. The window functions give nothing (or false) while the window does not
// exist yet, that is before the frame that first draws it.
std::optional<Id> window_id(std::string_view window);
std::string child_window_name(std::string_view parent, std::string_view child);
// The pointer at `pointer` (logical px), over the current window or the named one.
void inject_hover(const Context& context, Vec2 pointer);
bool inject_hover(const Context& context, std::string_view window, Vec2 pointer);
// Keyboard focus, with its ring shown, on the widget `id` of the current window or the named one.
void inject_focus(Id id);
bool inject_focus(std::string_view window, Id id);
// The named window scrolled to `y` (logical px from its top; clamped to its range) next frame.
bool inject_scroll(const Context& context, std::string_view window, float y);


}  // namespace tarlumen::app::ui
