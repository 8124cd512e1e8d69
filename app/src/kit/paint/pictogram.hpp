// Small line pictograms for how well a moment of singing matched: a check, a wave and a cross.
// Made of line segments and round joints only, so they need no font.
#pragma once

#include <cstdint>

#include "ui/painter.hpp"

namespace tarlumen::app::kit {

enum class PictogramKind : std::uint8_t { Check = 0, Wave = 1, Cross = 2 };

// Any kind byte other than Check and Wave draws the cross.
void paint_pictogram(ui::Painter& painter, float x, float y, float size, PictogramKind kind, theme::Colour colour);

// Line width of a pictogram: 0.14 of its size, at least 1.5 px.
float pictogram_line_width(float size);

}  // namespace tarlumen::app::kit
