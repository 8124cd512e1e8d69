// A collapsing header keyed by a fixed id: a row with a chevron and its title that opens and
// closes the content under it. Closed at first; the toolkit context remembers it by the id.
#pragma once

#include <string_view>

#include "kit/widget_support.hpp"

namespace tarlumen::app::kit {

// True while open (the caller draws the content then).
bool collapsing_header(ui::Ui& ui, std::string_view id, std::string_view title);

}  // namespace tarlumen::app::kit
