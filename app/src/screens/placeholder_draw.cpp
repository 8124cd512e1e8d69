// Until the drawing layer is in, the placeholder draws nothing.
#include "screens/placeholder_draw.hpp"

namespace tarlumen::app::screens {

Navigation draw_placeholder(ui::Ui&, App&, ScreenId) { return Navigation::none(); }

}  // namespace tarlumen::app::screens
