// Stroke placement shared by the painters.
#include "ui/painter.hpp"

#include <algorithm>

namespace tarlumen::app::ui {

StrokePath stroke_path(Rect rect, float radius, float width, StrokeKind kind) {
  float d = 0.0F;
  if (kind == StrokeKind::Inside) d = -width / 2.0F;
  if (kind == StrokeKind::Outside) d = width / 2.0F;
  // A stroke of width 4 drawn Inside a radius of 1 gives d = -2; the radius would become -1 and is
  // held at 0.
  return {rect.expand(d), std::max(0.0F, radius + d)};
}

Colour Painter::faded(Colour c) const {
  return opacity_ >= 1.0F ? c : theme::scale_colour(c, opacity_);
}

}  // namespace tarlumen::app::ui
