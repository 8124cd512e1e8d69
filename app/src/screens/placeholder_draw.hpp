// Drawing of the placeholder screen, apart from its logic so that the screen builds without
// the drawing layer.
#pragma once

#include "app/navigation.hpp"

namespace tarlumen::app::screens {

Navigation draw_placeholder(ui::Ui& ui, App& app, ScreenId id);

}  // namespace tarlumen::app::screens
