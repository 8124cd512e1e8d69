/*
 * Wraps items using widths remembered from the previous frame, since an item's size is known only
 * after its body has run. wrap_row opens a nested region, lets the caller's body add items in
 * order, then allocates the bounds from finish, which must come last.
 */
#include "ui/wrap_row.hpp"

#include <algorithm>
#include <string>

#include "ui/context.hpp"

namespace tarlumen::app::ui {
namespace {

// The widths of a row's items in the last frame, by position.
struct WrapWidths {
  std::vector<float> widths;
};

}  // namespace

WrapRow::WrapRow(Ui& region, Id id, Vec2 spacing, float height)
    : region_(region), id_(id), spacing_(spacing), height_(height), at_(region.max_rect().min), line_height_(height) {
  // Without a context, local_ starts empty, so each item counts as zero wide when wrapping is
  // decided.
  widths_ = region.context() != nullptr ? &region.context()->widget_state<WrapWidths>(id).widths : &local_;
  right_ = at_.x;
}

float WrapRow::width_left() const {
  return std::max(0.0F, region_.max_rect().max.x - (at_.x + (line_empty_ ? 0.0F : spacing_.x)));
}

Rect WrapRow::item(const std::function<void(Ui&)>& body) {
  const Rect& m = region_.max_rect();
  const float known = index_ < widths_->size() ? (*widths_)[index_] : 0.0F;
  // With a right edge of 300, a cursor at 200, spacing 12 and a known width of 100, 312 exceeds
  // 300 and the item wraps.
  if (!line_empty_ && at_.x + spacing_.x + known > m.max.x) {
    at_ = {m.min.x, at_.y + line_height_ + spacing_.y};
    line_height_ = height_;
    line_empty_ = true;
  }
  const float x = at_.x + (line_empty_ ? 0.0F : spacing_.x);
  const Rect cell{{x, at_.y}, {std::max(x, m.max.x), at_.y + height_}};
  Ui child(region_.context(), region_.painter(), cell, Layout::left_to_right(Align::Center),
           region_.make_id(std::to_string(id_) + "#item" + std::to_string(index_)));
  child.set_spacing(spacing_);
  if (!region_.enabled()) {
    child.disabled(true, body);
  } else {
    body(child);
  }
  const Rect used = child.min_rect();
  const float width = used.width();
  if (index_ >= widths_->size()) widths_->resize(index_ + 1, 0.0F);
  // The half-pixel tolerance keeps tiny width changes from requesting frame after frame.
  if (std::abs((*widths_)[index_] - width) > 0.5F) {
    (*widths_)[index_] = width;
    if (region_.context() != nullptr) region_.context()->request_animation_frame();
  }
  ++index_;
  // An item that took no width adds no spacing, but still uses up an index.
  if (width > 0.0F) {
    at_.x = used.max.x;
    right_ = std::max(right_, used.max.x);
    line_height_ = std::max(line_height_, used.max.y - at_.y);
    line_empty_ = false;
  }
  return used;
}

Rect WrapRow::finish() {
  // Forgets widths of items beyond this frame's count.
  widths_->resize(index_);
  const Rect& m = region_.max_rect();
  return {m.min, {std::max(right_, m.min.x), at_.y + line_height_}};
}

Response wrap_row(Ui& ui, std::string_view id, Vec2 spacing, float height, const std::function<void(WrapRow&)>& body) {
  float h = height;
  if (h <= 0.0F) {
    h = ui.context() != nullptr
            ? ui.context()->read([](const ToolkitState& s) { return s.active_style().spacing.interact_size.y; })
            : 36.0F;
  }
  return ui.scope(Layout::top_down(), [&](Ui& region) {
    WrapRow row(region, region.make_id(id), spacing, h);
    body(row);
    // Items run in their own child regions, so the region learns the space they took only here.
    region.allocate_rect(row.finish());
  });
}

}  // namespace tarlumen::app::ui
