// The layout faults of one recorded frame: a text run cut by its clip rectangle or the window,
// or out of the card or panel holding it; a control out of the card or panel holding it; two
// text runs over each other. Content of a scrolling area may run past its top and bottom (and
// is still checked against its card when scrolled out of view); a view that moves content
// through it (the note lane) lets it out at every edge.
#pragma once

#include <string>
#include <vector>

#include "ui/layout_probe.hpp"

namespace tarlumen::app::ui {

// One line per fault, naming the text (or the control's text) and the rectangles.
std::vector<std::string> layout_faults(const LayoutRecord& record);

}  // namespace tarlumen::app::ui
