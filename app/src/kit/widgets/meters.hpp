// The microphone level meter row (14 segments over −60..0 dBFS with a peak segment and an
// optional noise-gate marker), the pill-shaped progress bar painter and the 6 px progress bar.
#pragma once

#include <string_view>

#include "kit/widget_support.hpp"

namespace tarlumen::app::kit {

inline constexpr int kMeterSegments = 14;

// 0 at −60 dBFS, 1 at 0 dBFS, clamped; NaN gives 0.
float level_fraction(float dbfs);
// Segments lit by the level (0 for NaN).
int meter_lit_count(float level_dbfs);
// The 1-based peak segment of a linear peak (0 when the peak is not finite).
int meter_peak_segment(float peak);
bool meter_segment_lit(int k, int lit, int peak_segment);
// Bar width for the available width: clamp(available − 128, 120, 320).
float meter_bar_width(float available);

struct LevelMeter {
  float peak = 0.0F;   // linear, 1 = full scale
  float level = 0.0F;  // dBFS
  bool show_threshold = false;
  float threshold = 0.0F;  // dBFS
  bool threshold_shown() const;
};

// Paints the row into the area whose top-left corner is `origin` with bar width `bar_width`.
void paint_level_meter(ui::Painter& painter, ui::Vec2 origin, float bar_width, const LevelMeter& meter,
                       const Palette& palette);
void level_meter_row(ui::Ui& ui, float peak, float level, bool show_threshold, float threshold);

void paint_progress_bar(ui::Painter& painter, ui::Rect rect, float fraction, bool knob, const Palette& palette);
ui::Response progress_bar(ui::Ui& ui, float fraction, std::string_view label);

}  // namespace tarlumen::app::kit
