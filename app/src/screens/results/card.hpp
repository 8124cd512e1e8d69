// The cards of the results body: a rounded frame of a known inner size with a fill, an
// optional outline and inner margins, drawn first so the content lies above it.
#pragma once

#include <functional>
#include <optional>

#include "kit/metrics.hpp"
#include "kit/widget_support.hpp"
#include "ui/layout_probe.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::screens::results {

inline constexpr float kCardMargin = kit::kCardPadding;
inline constexpr float kCardRadius = kit::kCardRadius;

struct CardMargin {
  float left = kCardMargin;
  float right = kCardMargin;
  float top = kCardMargin;
  float bottom = kCardMargin;
};

struct CardStyle {
  theme::Colour fill;
  std::optional<theme::Stroke> outline;
  CardMargin margin;
};

// Palette.card with the theme's outline for non-interactive widgets.
inline CardStyle standard_card(const kit::Look& look) { return {look.palette.card, look.inactive_outline, {}}; }

// A card `width` wide around content `inner_height` high; the outline adds its width on each
// side. Returns the card's rect.
inline ui::Rect card(ui::Ui& ui, float width, float inner_height, const CardStyle& style,
                     const std::function<void(ui::Ui&)>& body) {
  const float edge = style.outline ? 1.0F : 0.0F;
  const float height = std::max(inner_height, 0.0F) + style.margin.top + style.margin.bottom + 2.0F * edge;
  const ui::Response area = ui.allocate_exact_size({std::max(width, 0.0F), height});
  const ui::Rect r = area.rect;
  ui.painter().rect_filled(r, kCardRadius, style.fill);
  if (style.outline) ui.painter().rect_stroke(r, kCardRadius, *style.outline, ui::StrokeKind::Inside);
  const ui::Rect inner{{r.min.x + style.margin.left + edge, r.min.y + style.margin.top + edge},
                       {std::max(r.max.x - style.margin.right - edge, r.min.x + style.margin.left + edge),
                        r.max.y - style.margin.bottom - edge}};
  ui::Ui content(ui.context(), ui.painter(), inner, ui::Layout::top_down(), area.id != 0 ? area.id : ui.make_id("#card"));
  const ui::ProbeHolder holder(r, "card");
  body(content);
  return r;
}

}  // namespace tarlumen::app::screens::results
