// The performance overlay: a small panel in the window's top-right corner with eight live
// figures of the frame statistics (frame rate, frame time, microphone-to-screen latency,
// dropouts and clock drift), drawn over everything while it is switched on.
#pragma once

#include <array>
#include <string>

#include "theme/palette.hpp"

namespace tarlumen::app {

class App;
struct FrameStats;
namespace ui {
class Context;
class Ui;
}  // namespace ui

inline constexpr std::size_t kPerfLineCount = 8;
using PerfLines = std::array<std::string, kPerfLineCount>;

// The eight lines, each a 13-character label and a value right-aligned in 7 characters.
PerfLines perf_lines(const FrameStats& stats);

// The panel's body: the lines as monospace labels in the palette's text colour.
void perf_overlay_lines(const theme::Palette& palette, const App& app, ui::Ui& ui);

// The panel in the foreground layer, 8 px in from the top-right corner, for the current theme.
void perf_overlay(const App& app, ui::Context& context);

}  // namespace tarlumen::app
