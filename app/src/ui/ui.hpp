// The layout layer: a region with a direction (top-down, left-to-right, right-to-left),
// spacing between items, cross-axis alignment and exact-size allocation, nested regions,
// widget responses and our focus ring. Everything is in logical px; the painter and the
// sensing apply the zoom factor.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "theme/style.hpp"
#include "ui/geometry.hpp"
#include "ui/painter.hpp"

namespace tarlumen::app::ui {

class Context;

enum class Direction : std::uint8_t { TopDown, LeftToRight, RightToLeft };
enum class Align : std::uint8_t { Min, Center, Max };

struct Layout {
  Direction direction = Direction::TopDown;
  Align cross = Align::Min;  // placement across the direction of travel

  static constexpr Layout top_down(Align cross = Align::Min) { return {Direction::TopDown, cross}; }
  static constexpr Layout left_to_right(Align cross = Align::Min) { return {Direction::LeftToRight, cross}; }
  static constexpr Layout right_to_left(Align cross = Align::Min) { return {Direction::RightToLeft, cross}; }
  constexpr bool horizontal() const { return direction != Direction::TopDown; }
  constexpr bool operator==(const Layout&) const = default;
};

// What an allocated area senses: only hovering, clicks, or clicks and keyboard focus.
enum class Sense : std::uint8_t { Hover, Click, Focus };

using Id = std::uint32_t;

struct Response {
  Rect rect;
  Id id = 0;
  bool hovered = false;
  bool pressed = false;  // held down this frame
  bool clicked = false;  // released over it, or activated from the keyboard
  bool double_clicked = false;  // the primary button's second click in quick succession over it
  bool focused = false;  // has keyboard focus
  bool changed = false;  // the widget changed the caller's value
  void mark_changed() { changed = true; }
};

class Ui {
 public:
  // `context` may be null for pure layout (nothing senses then).
  Ui(Context* context, Painter& painter, Rect max_rect, Layout layout, Id id_seed = 0);

  Painter& painter() { return *painter_; }
  Context* context() { return context_; }
  Layout layout() const { return layout_; }
  Rect max_rect() const { return max_rect_; }
  // The area the items so far take (a zero-size rect at the start when empty).
  Rect min_rect() const;
  Vec2 cursor() const { return cursor_; }

  Vec2 spacing() const { return spacing_; }
  void set_spacing(Vec2 spacing) { spacing_ = spacing; }

  // Space left in the direction of travel (after the spacing before the next item) and across it.
  Vec2 available_size() const;
  float available_width() const { return available_size().x; }

  // Widget ids: `id` hashed with the region's scope. A name given twice in one region in a
  // frame gets its occurrence added, so that every widget call has an id of its own; where
  // labels repeat (list rows, settings rows), give each item an explicit id or scope instead,
  // which stays with the item when the items before it change.
  //
  // Exactly `size`, placed at the cursor after the spacing, aligned across the direction.
  Response allocate_exact_size(Vec2 size, Sense sense = Sense::Hover, std::string_view id = {});
  // Registers a rectangle chosen by the caller as taken and senses it.
  Response allocate_rect(Rect rect, Sense sense = Sense::Hover, std::string_view id = {});
  // Moves the cursor by `amount` in the direction of travel.
  void add_space(float amount);

  // A nested region over the space left; afterwards the area it used is allocated here.
  Response scope(Layout layout, const std::function<void(Ui&)>& body);
  // A nested region of exactly `size`.
  Response scope_sized(Vec2 size, Layout layout, const std::function<void(Ui&)>& body);
  // A left-to-right row as high as the interaction size (or `height`), items centred vertically.
  Response horizontal(const std::function<void(Ui&)>& body, float height = 0.0F);
  // Runs `body` in this region with the widget ids scoped by `key` (a row's stable key).
  void id_scope(std::string_view key, const std::function<void(Ui&)>& body);
  // Children inside are painted at 50 % and report no clicks.
  void disabled(bool disabled, const std::function<void(Ui&)>& body);
  bool enabled() const { return enabled_; }

  // A text as one allocated item (wrapped to the space left in a top-down region).
  Response label(std::string_view text, Family family, float size, Colour colour);
  Response label(std::string_view text, const theme::TextStyle& style, Colour colour) {
    return label(text, style.family, style.size, colour);
  }
  Response label(std::string_view text, Font font, Colour colour) { return label(text, font.family, font.size, colour); }

  // A region of `size` whose top-down content scrolls vertically (mouse wheel, scroll bar).
  Response scroll_area(std::string_view id, Vec2 size, const std::function<void(Ui&)>& body);

  // The keyboard-focus ring of a focused widget (paint_focus_ring with the selection outline).
  void focus_ring(const Response& response, float widget_radius);
  // Moves the keyboard focus, shown with its ring, to the widget of `response` (drawn just
  // before in this region): a screen's main control when it first shows. From the next frame
  // Enter or Space activates it. Nothing happens for a widget without an id.
  void request_focus(const Response& response);

  Id make_id(std::string_view name) const;

 private:
  Rect place(Vec2 size) const;
  void advance(const Rect& rect);
  Response sense(Rect rect, Sense sense, std::string_view id);
  Id widget_id(std::string_view name);

  Context* context_;
  Painter* painter_;
  Rect max_rect_;
  Layout layout_;
  Id seed_;
  Vec2 cursor_;
  Vec2 spacing_{12.0F, 8.0F};
  Rect used_;
  bool any_ = false;
  bool enabled_ = true;
  std::uint32_t counter_ = 0;  // ids of unnamed items
  std::vector<Id> named_;      // the named ids sensed so far, to keep repeated names apart
};

// Top-level areas of a frame (in logical px).
// A panel window at `rect` filled with `fill`, its region inset by `margin` on every side.
void panel(Context& context, std::string_view id, Rect rect, Colour fill, float margin, Layout layout,
           const std::function<void(Ui&)>& body);
// A layer over everything else that takes no input (clicks pass to what lies below).
void foreground(Context& context, const std::function<void(Ui&)>& body);
// Shows the hand pointer this frame (links, clickable text).
void pointer_hand();
// Whether any popup is open this frame.
bool any_popup_open();
// A tooltip with `text` at the mouse, drawn this frame.
void tooltip(std::string_view text);
// A soft shadow under a rounded rectangle: layers of fading colour out to the blur radius.
void paint_shadow(Painter& painter, Rect rect, float radius, const theme::Shadow& shadow);
// The ring of a focused widget: its rect grown by 1 px, radius + 1, no fill, the selection
// outline drawn outside that edge.
void paint_focus_ring(Painter& painter, Rect rect, float widget_radius, Stroke selection_outline);
// The window's size in logical px.
Vec2 screen_size(const Context& context);

}  // namespace tarlumen::app::ui
