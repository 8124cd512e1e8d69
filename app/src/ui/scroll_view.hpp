// A vertical scroll area whose offset the caller can set and read back: for lists that lay
// out only their visible rows and scroll from the keyboard. Also which widget holds the
// keyboard focus, so a screen's own keys stay out of the way of a focused control.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "ui/ui.hpp"

namespace tarlumen::app::ui {

struct ScrollView {
  // In: the offset to show this frame (clamped to the content), then cleared.
  std::optional<float> scroll_to;
  // Out, as drawn in this frame (logical px).
  float offset = 0.0F;
  float max_offset = 0.0F;
  float visible_height = 0.0F;
  float content_width = 0.0F;  // the width the content had: less the scroll bar when shown

  // The visible part of the content, as offsets from its top.
  float visible_top() const { return offset; }
  float visible_bottom() const { return offset + visible_height; }
};

// A region of `size` whose top-down content scrolls vertically (wheel, scroll bar, or
// `view.scroll_to`). The body sees the content's top at its region's top: rows at
// `ui.max_rect().min.y + k` scroll with the content. Without a toolkit window the content is
// laid out clipped at the requested offset.
Response scroll_view(Ui& ui, std::string_view id, Vec2 size, ScrollView& view, const std::function<void(Ui&)>& body);

// The widget that holds the keyboard focus (its ring shown, or a text field being edited),
// among those drawn so far in this frame.
std::optional<Id> keyboard_focus_id();

}  // namespace tarlumen::app::ui
