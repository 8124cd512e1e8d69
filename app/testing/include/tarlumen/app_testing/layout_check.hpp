// The layout faults of one recorded frame: a text run cut by its clip rectangle or the window
// or the card or panel holding it (unless shortened with "…" on purpose, or scrolled past the
// edge of a scrolling area), a
// control that leaves the card or panel holding it, two text runs over each other.
#pragma once

#include <string>
#include <vector>

#include "ui/layout_probe.hpp"

namespace tarlumen::app::ui {

// One line per fault, naming the text (or the control's text) and the rectangles.
std::vector<std::string> layout_faults(const LayoutRecord& record);

}  // namespace tarlumen::app::ui
