// A left-to-right row that wraps to further lines when its items do not fit. An item starts a
// new line when the width it took in the previous frame does not fit in what is left of the
// current one (the row keeps those widths under its id and asks for one more frame when one
// changes, so a changed row settles a frame later). Items are centred vertically in their
// line; a line is as high as the row height or its tallest item.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "ui/ui.hpp"

namespace tarlumen::app::ui {

class WrapRow {
 public:
  // Runs `body` in a cell from the row's cursor to the right edge of its line; returns the
  // rectangle the item took.
  Rect item(const std::function<void(Ui&)>& body);
  // The width left on the current line for the next item (a field that fills its line).
  float width_left() const;

 private:
  friend Response wrap_row(Ui& ui, std::string_view id, Vec2 spacing, float height,
                           const std::function<void(WrapRow&)>& body);
  WrapRow(Ui& region, Id id, Vec2 spacing, float height);
  Rect finish();

  Ui& region_;
  Id id_;
  Vec2 spacing_;
  float height_;
  Vec2 at_;
  float line_height_;
  bool line_empty_ = true;
  float right_ = 0.0F;  // the rightmost edge an item reached
  std::size_t index_ = 0;
  std::vector<float>* widths_;
  std::vector<float> local_;  // without a toolkit context (pure layout)
};

// A wrapping row over the width of `ui` at its cursor (top-down regions); `height` 0 is the
// toolkit's interaction height. The lines it used are allocated in `ui`.
Response wrap_row(Ui& ui, std::string_view id, Vec2 spacing, float height, const std::function<void(WrapRow&)>& body);

}  // namespace tarlumen::app::ui
