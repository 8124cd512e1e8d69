// The placeholder screen: a header row with the screen's name.
#include "screens/placeholder.hpp"

#include "app/app.hpp"
#include "screens/placeholder_draw.hpp"

namespace tarlumen::app::screens {

Navigation PlaceholderScreen::ui(ScreenRegion& region, App& app) {
  if (region.ui == nullptr) return Navigation::none();
  return draw_placeholder(*region.ui, app, id_);
}

}  // namespace tarlumen::app::screens
