// Cents meter and deviation chart.
#include "kit/paint/charts.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "kit/format.hpp"
#include "kit/widgets/access.hpp"
#include "tarlumen/core/numeric.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::kit {

using theme::scale_colour;

// Draws a needle gauge for one cents value and a chart of cents deviations over time, both
// straight through the painter. Each paint function first allocates its area and registers an
// accessibility entry, then draws only if that area is visible, so scrolling it away changes
// neither the layout nor the entry. The chart takes its geometry from DeviationPlot::of_area,
// which also normalises the tolerance; band, guides and mark colours read that stored copy and
// therefore agree. Non-finite cents values are left out of the drawing instead of being clamped.
std::string cents_meter_label(std::optional<float> cents) {
  if (!cents || !std::isfinite(*cents)) return "\u2014";
  const auto v = sat_round<std::int64_t>(static_cast<double>(*cents));
  std::string label(v >= 0 ? "+" : "-");
  return label.append(std::to_string(v >= 0 ? v : -v));
}

namespace {

// Text anchored by a fraction of its size: (0, 0) top-left, (0.5, 0.5) centre, (1, 0.5) right-centre.
void anchored_text(ui::Painter& painter, ui::Vec2 at, ui::Vec2 anchor, ui::Font font, theme::Colour colour,
                   std::string_view text) {
  // The anchor shifts the text by a share of its measured size: a 40 px wide text with anchor x
  // 0.5 at x = 100 starts at 80.
  const ui::Vec2 extent = painter.text_size(font, text);
  painter.text({at.x - extent.x * anchor.x, at.y - extent.y * anchor.y}, font, colour, text);
}

// One label per fifth tick, indexed by k / 5 in paint_cents_meter, so the 11 entries must match
// its loop over 0..50: k = 35 reads entry 7, "+20".
constexpr std::array<std::string_view, 11> kMeterLabels{"\u221250", "\u221240", "\u221230", "\u221220",
                                                        "\u221210", "0",        "+10",      "+20",
                                                        "+30",      "+40",      "+50"};

}  // namespace

// Horizontal positions are fractions of the scale, with c cents at (c + 50) / 100. The shaded zone
// from 0.4 to 0.6 is therefore ±10 cents and has to stay in step with the limit that picks the
// needle colour.
void paint_cents_meter(ui::Ui& ui, std::optional<float> cents, const theme::Palette& palette) {
  const float width = std::min(ui.available_width(), 880.0F);
  const ui::Response area = ui.allocate_exact_size({width, 76.0F});
  const ui::Rect& r = area.rect;
  register_access({Role::Meter, cents_meter_label(cents), true, std::nullopt, std::nullopt, {}, r});
  if (!rect_visible(ui, r)) return;
  ui::Painter& painter = ui.painter();
  const float top = r.min.y;
  // The inset leaves room for the outer halves of the end labels, which are centred on their
  // ticks. Below 40 px it shrinks to half the width, so the scale collapses to zero width and
  // never turns negative.
  const float inset = std::clamp(r.width() / 2.0F, 0.0F, 20.0F);
  const float scale_left = r.min.x + inset;
  const float scale_width = r.width() - 2.0F * inset;
  auto x = [&](float f) { return scale_left + f * scale_width; };

  painter.rect_filled({{x(0.4F), top + 12.0F}, {x(0.6F), top + 46.0F}}, 2.0F, scale_colour(palette.success, 0.22F));
  for (int k = 0; k <= 50; ++k) {
    // Ticks are 2 cents apart: k = 7 gives 0.14, which is -36 cents.
    const float tx = x(std::min(1.0F, 2.0F * static_cast<float>(k) / 100.0F));
    if (k % 5 != 0) {
      painter.line({tx, top + 22.0F}, {tx, top + 36.0F}, {1.0F, scale_colour(palette.text_muted, 0.7F)});
      continue;
    }
    painter.line({tx, top + 12.0F}, {tx, top + 46.0F}, {1.5F, palette.text});
    const std::string_view label = kMeterLabels[static_cast<std::size_t>(k / 5)];
    anchored_text(painter, {tx, top + 54.0F}, {0.5F, 0.0F}, ui::TextRole::Secondary,
                  k == 25 ? palette.text : palette.text_muted, label);
  }
  painter.line({x(0.5F), top + 8.0F}, {x(0.5F), top + 50.0F}, {3.0F, palette.success});

  if (cents && std::isfinite(*cents)) {
    const float c = *cents;
    // The colour comes from the unclamped value and the position from the clamped one, so 80 cents
    // parks the needle at the right end in the off-pitch colour.
    const theme::Colour colour = std::abs(c) <= 10.0F ? palette.success : palette.off_pitch;
    const float xn = x(std::clamp((c + 50.0F) / 100.0F, 0.0F, 1.0F));
    const std::array<ui::Vec2, 3> needle{{{xn - 7.0F, top}, {xn + 7.0F, top}, {xn, top + 10.0F}}};
    painter.convex_filled(needle, colour);
    painter.line({xn, top + 10.0F}, {xn, top + 50.0F}, {2.0F, colour});
  }
}

// Reserves 44 px on the left for the guide labels and 24 px at the bottom for the time labels. The
// min and max calls keep the rectangle from inverting in a small area: one 30 px wide gives a plot
// of zero width at its right edge. An area from x = 0 to 400 gives a plot from 44 to 392.
DeviationPlot DeviationPlot::of_area(ui::Rect area, double duration, float tolerance) {
  DeviationPlot p;
  const float left = std::min(area.min.x + 44.0F, area.max.x);
  const float top = std::min(area.min.y + 7.5F, area.max.y);
  p.plot = {{left, top}, {std::max(area.max.x - 8.0F, left), std::max(area.max.y - 24.0F, top)}};
  p.duration = duration;
  p.tolerance = std::isnan(tolerance) ? 100.0F : std::min(std::abs(tolerance), 100.0F);
  return p;
}

// Screen y grows downwards, so the offset is taken from the bottom edge: 50 cents is 150 / 200,
// three quarters of the way up. A NaN passes through the clamp, so callers filter it first.
float DeviationPlot::y(float cents) const {
  return plot.max.y - (std::clamp(cents, -100.0F, 100.0F) + 100.0F) / 200.0F * plot.height();
}

// Call this only when has_time_axis() holds, because it divides by the duration. With a duration
// of 60, second 15 lands a quarter of the way across.
float DeviationPlot::x(double seconds) const {
  return plot.min.x + plot.width() * static_cast<float>(std::clamp(seconds / duration, 0.0, 1.0));
}

std::vector<float> DeviationPlot::guide_values() const {
  const float t = tolerance;
  // At a tolerance of 0 or 100 the ±t guides would coincide with the fixed ones and be drawn
  // twice.
  const bool inner = t > 0.0F && t < 100.0F;
  if (inner) return {100.0F, t, 0.0F, -t, -100.0F};
  return {100.0F, 0.0F, -100.0F};
}

// With a tolerance of 25, 25 cents is a hit, 40 is near and 51 is off. With a tolerance of 0 the
// near step vanishes: 0 is a hit and any other finite value is off.
theme::Colour DeviationPlot::mark_colour(float cents, const theme::Palette& palette) const {
  const float a = std::abs(cents);
  if (a <= tolerance) return palette.success;
  if (a <= 2.0F * tolerance) return palette.off_pitch;
  return palette.error;
}

std::string deviation_chart_label(std::size_t points) { return std::to_string(points) + " \u00b1100"; }

// Paints from back to front: tolerance band, guides, time axis, connecting lines, then dots. There
// is no return between push_clip and pop_clip, and an early exit added there would leave the clip
// on the painter.
void paint_deviation_chart(ui::Ui& ui, std::span<const DeviationPoint> points, double duration, float tolerance,
                           float height, const theme::Palette& palette, std::string_view no_data_text) {
  const ui::Response area = ui.allocate_exact_size({ui.available_width(), std::max(height, 0.0F)});
  const ui::Rect& r = area.rect;
  register_access({Role::Image, deviation_chart_label(points.size()), true, std::nullopt, std::nullopt, {}, r});
  if (!rect_visible(ui, r)) return;
  ui::Painter& painter = ui.painter();
  const DeviationPlot plot = DeviationPlot::of_area(r, duration, tolerance);
  const ui::Rect& p = plot.plot;
  painter.push_clip(r);

  if (plot.tolerance > 0.0F) {
    painter.rect_filled({{p.min.x, plot.y(plot.tolerance)}, {p.max.x, plot.y(-plot.tolerance)}}, 0.0F,
                        scale_colour(palette.success, 0.18F));
  }
  for (const float v : plot.guide_values()) {
    const bool zero = v == 0.0F;
    const float y = plot.y(v);
    painter.line({p.min.x, y}, {p.max.x, y}, zero ? ui::Stroke{1.5F, palette.success} : ui::Stroke{1.0F, palette.border_strong});
    anchored_text(painter, {p.min.x - 8.0F, y}, {1.0F, 0.5F}, ui::TextRole::Small,
                  zero ? palette.success : palette.text_muted, signed_int_text(v));
  }

  bool any_mark = false;
  if (plot.has_time_axis()) {
    for (int k = 0; k <= 4; ++k) {
      const float f = static_cast<float>(k) / 4.0F;
      const float x = p.min.x + p.width() * f;
      painter.line({x, p.max.y}, {x, p.max.y + 4.0F}, {1.0F, palette.border_strong});
      // The first label starts at its tick and the last ends at its tick, so neither sticks out
      // past the plot; the middle three are centred.
      const float ax = k == 0 ? 0.0F : (k == 4 ? 1.0F : 0.5F);
      anchored_text(painter, {x, r.max.y}, {ax, 1.0F}, ui::TextRole::Small, palette.text_muted,
                    duration_text(static_cast<double>(f) * duration));
    }
    // Without this filter an infinite sample would be clamped to a chart edge and look like a real
    // reading, and a NaN would become a NaN coordinate.
    auto valid = [](const DeviationPoint& d) { return std::isfinite(d.time) && std::isfinite(d.cents); };
    const ui::Stroke line{1.5F, scale_colour(palette.accent2, 0.7F)};
    const DeviationPoint* prev = nullptr;
    for (const DeviationPoint& d : points) {
      if (!valid(d)) continue;
      // prev skips invalid samples, so the line bridges them: for A, NaN, B it joins A to B.
      if (prev != nullptr) painter.line({plot.x(prev->time), plot.y(prev->cents)}, {plot.x(d.time), plot.y(d.cents)}, line);
      prev = &d;
    }
    for (const DeviationPoint& d : points) {
      if (!valid(d)) continue;
      painter.circle_filled({plot.x(d.time), plot.y(d.cents)}, 3.5F, plot.mark_colour(d.cents, palette));
      any_mark = true;
    }
  }
  // Also reached when points exist but none is finite, or when the duration gives no time axis.
  if (!any_mark) {
    anchored_text(painter, p.center(), {0.5F, 0.5F}, ui::TextRole::Body, palette.text_muted, no_data_text);
  }
  painter.pop_clip();
}

}  // namespace tarlumen::app::kit
