// The toolkit's busy indicator: a turning arc in the text colour.
#pragma once

#include "kit/widget_support.hpp"

namespace tarlumen::app::kit {

// The arc's points for a spinner in `rect` at `time_s` seconds: it turns once a second while
// its length swings between 96 and 240 degrees; 3-px stroke, radius half the height less 2 px.
std::vector<ui::Vec2> spinner_points(ui::Rect rect, double time_s);

// A spinner `size` px square (0: the interaction height of the style) at the region's cursor.
// It asks the window for the next frame, so it keeps turning while shown.
ui::Response spinner(ui::Ui& ui, float size = 0.0F);
// The same arc painted into `rect`, for callers that place it themselves.
void paint_spinner(ui::Ui& ui, ui::Rect rect);

}  // namespace tarlumen::app::kit
