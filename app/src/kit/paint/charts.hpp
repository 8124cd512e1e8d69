// The tuner's cents meter and the results screen's deviation chart.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "theme/palette.hpp"
#include "ui/painter.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::kit {

// One recorded deviation: seconds from the start of the attempt and cents (positive is sharp).
struct DeviationPoint {
  double time = 0.0;
  float cents = 0.0F;
};

// Accessibility label of the meter: "+12", "-3", "+0", or "—" without a finite value.
std::string cents_meter_label(std::optional<float> cents);

// min(available width, 880) x 76 px: scale −50..+50 cents, in-tune zone, needle when given.
void paint_cents_meter(ui::Ui& ui, std::optional<float> cents, const theme::Palette& palette);

// Geometry of the deviation chart inside its allocated area.
struct DeviationPlot {
  ui::Rect plot;
  double duration = 0.0;
  float tolerance = 100.0F;  // min(|tolerance|, 100); NaN gives 100

  static DeviationPlot of_area(ui::Rect area, double duration, float tolerance);
  float y(float cents) const;   // clamped to ±100
  float x(double seconds) const;  // clamped to 0..duration
  bool has_time_axis() const { return std::isfinite(duration) && duration > 0.0; }
  // The guide values top to bottom: +100, +t, 0, −t, −100 (±t only when 0 < t < 100).
  std::vector<float> guide_values() const;
  // Hit, near or off colour by the unclamped |cents| against t and 2t.
  theme::Colour mark_colour(float cents, const theme::Palette& palette) const;
};

// Accessibility label: the number of points passed in followed by " ±100".
std::string deviation_chart_label(std::size_t points);

void paint_deviation_chart(ui::Ui& ui, std::span<const DeviationPoint> points, double duration, float tolerance,
                           float height, const theme::Palette& palette, std::string_view no_data_text);

}  // namespace tarlumen::app::kit
