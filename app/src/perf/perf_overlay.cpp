// Lines and panel of the performance overlay.
#include "perf/perf_overlay.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

#include "app/app.hpp"
#include "ui/context.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::perf {
namespace {

// Turns the frame statistics into fixed-width text lines and draws them on a panel sized to fit
// them. perf_overlay measures the lines first, because the frame's size depends on the text, then
// paints fill and border and lets perf_overlay_lines put the labels on top. Each of the two calls
// perf_lines on app.stats itself, so the panel fits only as long as the statistics stay the same
// between measuring and drawing.
constexpr float kCornerOffset = 8.0F;
constexpr float kMarginX = 12.0F;
constexpr float kMarginY = 8.0F;
constexpr float kRadius = 12.0F;
constexpr float kLineGap = 2.0F;

constexpr std::size_t kLabelWidth = 13;
constexpr std::size_t kValueWidth = 7;

// label (13 characters) + value right-aligned in 7; a longer value widens the line.
std::string line(std::string_view label, std::string_view value) {
  // Cutting and then padding the label fixes where the value column starts. "FPS" with "59.9"
  // becomes 3 + 10 spaces, then 3 spaces + 4, which is 20 characters.
  std::string out(label.substr(0, kLabelWidth));
  out.resize(kLabelWidth, ' ');
  if (value.size() < kValueWidth) out.append(kValueWidth - value.size(), ' ');
  out.append(value);
  return out;
}

std::string decimal_line(const char* label, std::optional<double> value) {
  // A dash keeps a missing figure apart from a real 0.0.
  if (!value) return line(label, "-");
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%.1f", *value);
  // snprintf returns the length the full text would have had, so it is capped at the 63 characters
  // the buffer can hold; a negative result leaves the value empty.
  return line(label, std::string_view(text, n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1) : 0));
}

std::string count_line(const char* label, std::uint64_t value) {
  return line(label, std::to_string(value));
}

}  // namespace

PerfLines perf_lines(const FrameStats& stats) {
  std::optional<double> mic;
  if (stats.mic_to_screen_ms) mic = *stats.mic_to_screen_ms;
  return {
      decimal_line("FPS", frames_per_second(stats.frame_ms)),
      decimal_line("frame p99 ms", frame_p99_ms(stats.frame_ms)),
      decimal_line("mic>screen ms", mic),
      count_line("underruns", stats.underruns),
      count_line("device xruns", stats.device_xruns),
      count_line("input drop", stats.input_dropped),
      count_line("analysis drop", stats.analysis_dropped),
      decimal_line("drift ppm", stats.drift_ppm),
  };
}

void perf_overlay_lines(const PerfLook& look, const App& app, ui::Ui& ui) {
  for (const std::string& text : perf_lines(app.stats)) ui.label(text, look.monospace, look.text);
}

void perf_overlay(const App& app, const PerfLook& look, ui::Context& context) {
  const ui::TextStyle& style = look.monospace;
  ui::foreground(context, [&](ui::Ui& layer) {
    ui::Painter& painter = layer.painter();
    // The frame fits its widest line; no line wraps.
    const PerfLines lines = perf_lines(app.stats);
    float width = 0.0F;
    // Eight lines have seven gaps between them, so the height starts at 14 px before any text is
    // added.
    float height = kLineGap * static_cast<float>(kPerfLineCount - 1);
    for (const std::string& text : lines) {
      const ui::Vec2 size = painter.text_size(style.family, style.size, text);
      width = std::max(width, size.x);
      height += size.y;
    }
    const float right = layer.max_rect().max.x - kCornerOffset;
    const float top = layer.max_rect().min.y + kCornerOffset;
    // The right edge is fixed and the width is subtracted from it, so a longer value grows the
    // panel to the left. Text 120 px wide gives a frame of 144 px.
    const ui::Rect frame{{right - width - 2.0F * kMarginX, top}, {right, top + height + 2.0F * kMarginY}};
    painter.rect_filled(frame, kRadius, look.raised);
    painter.rect_stroke(frame, kRadius, {1.0F, look.border_strong}, ui::StrokeKind::Inside);
    // One spare pixel keeps the measured width from wrapping the widest line.
    const ui::Rect body{{frame.min.x + kMarginX, frame.min.y + kMarginY},
                        {frame.max.x - kMarginX + 1.0F, frame.max.y - kMarginY}};
    ui::Ui inner(layer.context(), painter, body, ui::Layout::top_down());
    // Must be the same gap the height was computed with, or the labels would not fill the frame
    // exactly.
    inner.set_spacing({0.0F, kLineGap});
    perf_overlay_lines(look, app, inner);
  });
}

}  // namespace tarlumen::app::perf
