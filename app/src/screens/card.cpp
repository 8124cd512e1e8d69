/*
 * Draws a block of widgets on a filled background by painting with the height remembered from the
 * last call, laying out the content, then measuring it for the next call.
 */
#include "screens/card.hpp"

#include <algorithm>

#include "kit/widget_support.hpp"
#include "ui/layout_probe.hpp"

namespace tarlumen::app::screens {

void card(ui::Ui& ui, std::string_view id, float& height, const CardStyle& style,
          const std::function<void(ui::Ui&)>& body) {
  const kit::Look lk = kit::look(ui);
  const float width = std::max(0.0F, ui.available_width());
  const float x = ui.max_rect().min.x;
  // Where the next item of a top-down region starts: after the region's spacing.
  const float y = ui.cursor().y + (ui.min_rect().height() > 0.0F ? ui.spacing().y : 0.0F);
  // On the first call the height is 0, so the content appears without a fill for one frame.
  if (height > 0.0F) {
    const ui::Rect fill{{x, y}, {x + width, y + height}};
    ui.painter().rect_filled(fill, style.radius, lk.palette.card);
    if (style.border) ui.painter().rect_stroke(fill, style.radius, lk.inactive_outline, ui::StrokeKind::Inside);
  }
  const float m = style.margin;
  // The content may grow downwards without limit; the card takes what it used.
  const ui::Rect inner{{x + m, y + m}, {std::max(x + m, x + width - m), y + m + 1.0e6F}};
  ui::Ui content(ui.context(), ui.painter(), inner, ui::Layout::top_down(), ui.make_id(id));
  content.set_spacing(ui.spacing());
  ui::ProbeHolder holder({{x, y}, {x + width, y + std::max(height, 1.0e6F)}}, id);
  body(content);
  // The max guards against empty content: with a margin of 8 the card is then 16 high.
  const float bottom = std::max(content.min_rect().max.y, inner.min.y) + m;
  const ui::Rect taken{{x, y}, {x + width, bottom}};
  holder.set_rect(height > 0.0F ? ui::Rect{{x, y}, {x + width, y + height}} : taken);
  // The parent reserves the measured height, not the painted one, so following widgets never
  // overlap content that has just grown.
  ui.allocate_rect(taken);
  height = taken.height();
}

}  // namespace tarlumen::app::screens
