// A vertical scroll area for lists and dialog lists: its offset can be set for one frame, it
// reports its offset, range and visible height, and it can shrink to its content.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "ui/ui.hpp"

namespace tarlumen::app::ui {

struct ListScroll {
  std::optional<float> offset;  // scroll to this offset (logical px) in this frame
  float max_height = 0.0F;      // above 0: as high as the content, at most this
};

struct ListScrollState {
  Response response;
  float offset = 0.0F;          // the offset in this frame, within 0 .. max_offset
  float max_offset = 0.0F;
  float visible_height = 0.0F;  // the height of the visible part
  float content_height = 0.0F;  // the content's height in this frame
};

// `size.y` is the area's height (with max_height: the most it may take). The body's region
// starts at the content's top (above the area when scrolled); `rect_visible` and the
// response's rect tell the body what shows.
ListScrollState list_scroll(Ui& ui, std::string_view id, Vec2 size, const ListScroll& options,
                            const std::function<void(Ui&)>& body);

}  // namespace tarlumen::app::ui
