// Counting the key presses of a frame.
#include "ui/frame_input.hpp"

#include <algorithm>

namespace tarlumen::app::ui {

int FrameInput::presses(Key key) const {
  return static_cast<int>(std::count_if(keys.begin(), keys.end(), [key](const KeyEvent& e) { return e.pressed && e.key == key; }));
}

}  // namespace tarlumen::app::ui
