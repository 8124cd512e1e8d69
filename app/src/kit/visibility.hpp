// Whether an area of a region shows in the current clip, so painters can skip hidden rows.
#pragma once

#include "ui/geometry.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::kit {

// True without a toolkit context (tests, offline painting) or outside a window.
bool rect_visible(ui::Ui& ui, ui::Rect rect);

}  // namespace tarlumen::app::kit
