// Level meter and progress bars.
#include "kit/widgets/meters.hpp"

#include <algorithm>
#include <cmath>

#include "kit/format.hpp"
#include "kit/paint/lane.hpp"
#include "kit/widgets/access.hpp"
#include "kit/widgets/buttons.hpp"
#include "tarlumen/core/numeric.hpp"

namespace tarlumen::app::kit {

using theme::Family;
using theme::TextRole;

// Linear in decibels: −45 gives 0.25 and −15 gives 0.75. NaN is caught first because `std::clamp`
// would let it through.
float level_fraction(float v) {
  if (std::isnan(v)) return 0.0F;
  return std::clamp((v + 60.0F) / 60.0F, 0.0F, 1.0F);
}

// A level of −30 is half the scale and lights 7 of the 14 segments.
int meter_lit_count(float level) {
  if (std::isnan(level)) return 0;
  return sat_round<int>(level_fraction(level) * static_cast<float>(kMeterSegments));
}

// Converts the linear peak to decibels and places it on the same scale as the level. The floor of
// 0.000001 is −120 dB, far below the scale, and keeps zero and negative peaks out of the
// logarithm. A peak of 0.5 is about −6 dB, or 0.9 of the scale, which gives segment 13.
int meter_peak_segment(float peak) {
  if (!std::isfinite(peak)) return 0;
  const double db = 20.0 * std::log10(std::max(static_cast<double>(peak), 0.000001));
  return sat_round<int>(level_fraction(static_cast<float>(db)) * static_cast<float>(kMeterSegments));
}

// `k` counts from 0 and the peak segment from 1, hence the `k + 1`; a peak segment of 0 therefore
// matches none. With 7 lit and a peak of 13, segments 0 to 6 and segment 12 light up.
bool meter_segment_lit(int k, int lit, int peak_segment) { return k < lit || k + 1 == peak_segment; }

float meter_bar_width(float available) { return std::clamp(available - 128.0F, 120.0F, 320.0F); }

// The row's height and the painter's offset both depend on this answer, so a marker that is not
// finite takes no room.
bool LevelMeter::threshold_shown() const { return show_threshold && std::isfinite(threshold); }

void paint_level_meter(ui::Painter& painter, ui::Vec2 origin, float bw, const LevelMeter& m, const Palette& p) {
  // The extra 8 px at the top make room for the marker's triangle; `level_meter_row` reserves the
  // same amount.
  const float e = m.threshold_shown() ? 8.0F : 0.0F;
  const float v = origin.y + e + 10.0F;
  const std::string mic = glyph_text(theme::Icon::mic);
  const ui::Vec2 ms = painter.text_size(Family::Icons, 20.0F, mic);
  painter.text({origin.x + 10.0F - ms.x / 2.0F, v - ms.y / 2.0F}, Family::Icons, 20.0F, p.text_muted, mic);

  const float x0 = origin.x + 32.0F;
  // The 39 px are the 13 gaps of 3 px between 14 segments: a bar of 179 px gives segments of 10
  // px.
  const float sw = std::max((bw - 39.0F) / static_cast<float>(kMeterSegments), 1.0F);
  const int lit = meter_lit_count(m.level);
  const int peak = meter_peak_segment(m.peak);
  // From a peak of 0.99 all the lit segments take the error colour, not just the peak one.
  const bool clipping = std::isfinite(m.peak) && m.peak >= 0.99F;
  const Colour on = clipping ? p.error : p.accent2;
  for (int k = 0; k < kMeterSegments; ++k) {
    const float x = x0 + static_cast<float>(k) * (sw + 3.0F);
    painter.rect_filled({{x, v - 5.0F}, {x + sw, v + 5.0F}}, 2.0F, meter_segment_lit(k, lit, peak) ? on : p.border);
  }
  if (m.threshold_shown()) {
    const float xt = x0 + bw * level_fraction(m.threshold);
    painter.line({xt, v - 7.0F}, {xt, v + 7.0F}, {1.5F, p.warning});
    const ui::Vec2 tri[3] = {{xt - 4.8F, v - 15.0F}, {xt + 4.8F, v - 15.0F}, {xt, v - 7.0F}};
    painter.convex_filled(tri, p.warning);
  }
  const std::string text = dbfs_text(m.level);
  const ui::Vec2 ts = painter.text_size(TextRole::Body, text);
  painter.text({x0 + bw + 12.0F, v - ts.y / 2.0F}, TextRole::Body, p.text, text);
}

void level_meter_row(ui::Ui& ui, float peak, float level, bool show_threshold, float threshold) {
  const LevelMeter m{peak, level, show_threshold, threshold};
  const float bw = meter_bar_width(ui.available_width());
  const float e = m.threshold_shown() ? 8.0F : 0.0F;
  // The 128 px beside the bar are 32 px for the microphone on the left and 96 px for the gap and
  // the level text on the right; `meter_bar_width` takes off the same amount.
  const ui::Response r = ui.allocate_exact_size({bw + 128.0F, 20.0F + e});
  register_access({Role::Meter, dbfs_text(level), true, std::nullopt, std::nullopt, {}, r.rect});
  paint_level_meter(ui.painter(), r.rect.min, bw, m, look(ui).palette);
}

void paint_progress_bar(ui::Painter& painter, ui::Rect r, float fraction, bool knob, const Palette& p) {
  // NaN and infinities draw an empty bar.
  const float f = std::isfinite(fraction) ? std::clamp(fraction, 0.0F, 1.0F) : 0.0F;
  const float h = r.height();
  const float radius = whole_radius(h / 2.0F);
  painter.rect_filled(r, radius, p.border);
  if (p.high_contrast()) painter.rect_stroke(r, radius, {1.0F, p.border}, ui::StrokeKind::Inside);
  if (f > 0.0F) {
    // The fill is at least as wide as the bar is high, so its round ends keep their shape: 1% of a
    // 200 by 6 px bar would be 2 px and becomes 6 px. The outer `min` keeps it inside a bar
    // narrower than its height.
    const float xf = std::min(std::max(r.min.x + r.width() * f, r.min.x + h), r.max.x);
    painter.rect_filled({r.min, {xf, r.max.y}}, radius, p.accent_fill);
  }
  if (knob) {
    const float lo = r.min.x + h / 2.0F;
    const float hi = r.max.x - h / 2.0F;
    // `std::clamp` needs its lower limit not to exceed the upper one, which fails for a bar
    // narrower than its height; the knob then sits in the middle.
    const float cx = hi >= lo ? std::clamp(r.min.x + r.width() * f, lo, hi) : r.center().x;
    const ui::Vec2 c{cx, r.center().y};
    // The radius is the full bar height, so the knob is twice as tall as the bar and reaches
    // beyond the rect; the caller must leave room for it.
    painter.circle_filled(c, h, p.text);
    painter.circle_stroke(c, h, {2.0F, p.bg}, ui::StrokeKind::Middle);
  }
}

ui::Response progress_bar(ui::Ui& ui, float fraction, std::string_view label) {
  const ui::Response r = ui.allocate_exact_size({ui.available_width(), 6.0F});
  // Clamped here as well because the painter limits only its own copy: a fraction of 1.2 is
  // registered as 1.0.
  const double value = std::isnan(fraction) ? static_cast<double>(fraction) : std::clamp(static_cast<double>(fraction), 0.0, 1.0);
  register_access({Role::ProgressIndicator, std::string(label), ui.enabled(), std::nullopt, value, {}, r.rect});
  paint_progress_bar(ui.painter(), r.rect, fraction, false, look(ui).palette);
  return r;
}

}  // namespace tarlumen::app::kit
