// The performance overlay: a small panel in the window's top-right corner with eight live
// figures of the frame statistics (frame rate, frame time, microphone-to-screen latency,
// dropouts and clock drift), drawn over everything while it is switched on.
#pragma once

#include <array>
#include <string>

#include "ui/colour.hpp"
#include "ui/theme.hpp"

namespace tarlumen::app {
class App;
struct FrameStats;
namespace ui {
class Context;
class Ui;
}  // namespace ui
}  // namespace tarlumen::app

namespace tarlumen::app::perf {

inline constexpr std::size_t kPerfLineCount = 8;
using PerfLines = std::array<std::string, kPerfLineCount>;

// The eight lines, each a 13-character label and a value right-aligned in 7 characters.
PerfLines perf_lines(const FrameStats& stats);

// What the panel is drawn with, from the current theme's palette and text styles; the frame
// gives it, so the overlay draws plain values.
struct PerfLook {
  ui::Colour text;
  ui::Colour raised;
  ui::Colour border_strong;
  ui::TextStyle monospace;
};

// The panel's body: the lines as monospace labels in the text colour.
void perf_overlay_lines(const PerfLook& look, const App& app, ui::Ui& ui);

// The panel in the foreground layer, 8 px in from the top-right corner.
void perf_overlay(const App& app, const PerfLook& look, ui::Context& context);

}  // namespace tarlumen::app::perf
