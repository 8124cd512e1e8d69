/*
 * Lays out content first and derives the frame from the space it used. Both functions run the body
 * in an inner region with its own id, then allocate the resulting rect in the enclosing scope so
 * that the layout continues below it. A card also reserves a paint slot before its content and
 * fills it afterwards, which puts the background underneath.
 */
#include "screens/main_menu/card_frame.hpp"

#include <algorithm>

#include "kit/metrics.hpp"
#include "ui/behind.hpp"
#include "ui/layout_probe.hpp"

namespace tarlumen::app::screens::main_menu {

ui::Rect card_frame(ui::Ui& ui, std::string_view id, const CardFrame& frame, const std::function<void(ui::Ui&)>& body,
                    const std::function<void(ui::Rect)>& behind) {
  // Must be created before the body draws, since it holds the background's place in the paint
  // order.
  ui::BehindSlot slot(ui.painter());
  ui::Rect card;
  ui.scope(ui::Layout::top_down(), [&](ui::Ui& outer) {
    const ui::Rect m = outer.max_rect();
    // The max calls collapse the region to zero size when the margins exceed the space.
    const ui::Rect inner_rect{{m.min.x + frame.left, m.min.y + frame.top},
                              {std::max(m.max.x - frame.right, m.min.x + frame.left), std::max(m.max.y, m.min.y + frame.top)}};
    ui::Ui inner(outer.context(), outer.painter(), inner_rect, ui::Layout::top_down(), outer.make_id(id));
    inner.set_spacing({kit::kSpaceM, frame.spacing});
    ui::ProbeHolder holder({m.min, {m.max.x, m.min.y + 1.0e6F}}, id);
    // The inner region is built directly from context and painter, so the disabled state is passed
    // on explicitly.
    if (!outer.enabled()) {
      inner.disabled(true, body);
    } else {
      body(inner);
    }
    const float content_bottom = inner.min_rect().max.y;
    // Content ending at 90 with a bottom margin of 16 gives 106, unless the minimum height reaches
    // lower.
    const float bottom = std::max(content_bottom + frame.bottom, m.min.y + frame.min_height);
    card = {m.min, {m.max.x, bottom}};
    holder.set_rect(card);
    outer.allocate_rect(card);
  });
  slot.paint([&] {
    ui.painter().rect_filled(card, frame.radius, frame.fill);
    if (frame.outline) ui.painter().rect_stroke(card, frame.radius, *frame.outline, ui::StrokeKind::Inside);
    if (behind) behind(card);
  });
  return card;
}

ui::Rect fixed_column(ui::Ui& ui, float width, std::string_view id, const std::function<void(ui::Ui&)>& body) {
  ui::Rect used;
  ui.scope(ui::Layout::top_down(), [&](ui::Ui& col) {
    const ui::Rect m = col.max_rect();
    const ui::Rect r{m.min, {m.min.x + std::max(width, 0.0F), m.max.y}};
    ui::Ui inner(col.context(), col.painter(), r, ui::Layout::top_down(), col.make_id(id));
    inner.set_spacing(col.spacing());
    if (!col.enabled()) {
      inner.disabled(true, body);
    } else {
      body(inner);
    }
    // The full column width is claimed even for narrower content, which keeps neighbouring columns
    // aligned.
    used = {m.min, {r.max.x, std::max(inner.min_rect().max.y, m.min.y)}};
    col.allocate_rect(used);
  });
  return used;
}

}  // namespace tarlumen::app::screens::main_menu
