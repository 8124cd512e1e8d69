// Pictogram polylines in units of the size around the centre, y downward.
#include "kit/paint/pictogram.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>

namespace tarlumen::app::kit {

// Scales unit polylines by the size, moves them to the centre and strokes them with one width for
// lines and joints. That width grows with the size, 2.8 px at size 20, until the floor takes over
// below about 10.7 px.
float pictogram_line_width(float size) { return std::max(0.14F * size, 1.5F); }

namespace {

// Separate segments with a disc at every interior vertex, right after the segment ending there.
void segments(ui::Painter& painter, float x, float y, float s, std::span<const ui::Vec2> unit, theme::Colour colour) {
  const float w = pictogram_line_width(s);
  const ui::Stroke stroke{w, colour};
  auto at = [&](ui::Vec2 p) { return ui::Vec2{x + p.x * s, y + p.y * s}; };
  for (std::size_t i = 0; i + 1 < unit.size(); ++i) {
    painter.line(at(unit[i]), at(unit[i + 1]), stroke);
    // Separate strokes leave a notch on the outside of a bend, which a disc of half the line width
    // fills. The last point gets none, so the check's three points give one disc.
    if (i + 2 < unit.size()) painter.circle_filled(at(unit[i + 1]), w / 2.0F, colour);
  }
}

}  // namespace

void paint_pictogram(ui::Painter& painter, float x, float y, float size, PictogramKind kind, theme::Colour colour) {
  switch (kind) {
    case PictogramKind::Check: {
      static constexpr std::array<ui::Vec2, 3> kCheck{{{-0.5F, 0.0F}, {-0.15F, 0.38F}, {0.5F, -0.4F}}};
      segments(painter, x, y, size, kCheck, colour);
      return;
    }
    case PictogramKind::Wave: {
      std::array<ui::Vec2, 13> wave{};
      for (int i = 0; i <= 12; ++i) {
        const float t = static_cast<float>(i) / 12.0F - 0.5F;
        // Y points down, so the minus sign makes the wave dip below the centre first: i = 3 gives
        // t = -0.25 and y = +0.22.
        wave[static_cast<std::size_t>(i)] = {t, -0.22F * std::sin(2.0F * std::numbers::pi_v<float> * t)};
      }
      segments(painter, x, y, size, wave, colour);
      return;
    }
    default: {
      static constexpr std::array<ui::Vec2, 2> kA{{{-0.42F, -0.42F}, {0.42F, 0.42F}}};
      static constexpr std::array<ui::Vec2, 2> kB{{{-0.42F, 0.42F}, {0.42F, -0.42F}}};
      segments(painter, x, y, size, kA, colour);
      segments(painter, x, y, size, kB, colour);
      return;
    }
  }
}

}  // namespace tarlumen::app::kit
