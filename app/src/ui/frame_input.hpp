// What one frame sees of the window: every key event since the previous frame (so presses and
// repeats can be counted), the close request and the window state. The shell collects it from
// the window system; widgets read the keys through the context.
#pragma once

#include <cstdint>
#include <vector>

namespace tarlumen::app::ui {

enum class Key : std::uint8_t { Other, Escape, Enter, Space, Tab, Backspace, Left, Right, Up, Down, F3, F11,
                              PageUp, PageDown, Home, End, F };

struct KeyEvent {
  Key key = Key::Other;
  std::int32_t code = 0;  // the window system's key code
  bool pressed = true;    // false: released
  bool repeat = false;    // an automatic repeat while held
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

struct FrameInput {
  std::vector<KeyEvent> keys;
  bool close_requested = false;
  bool minimized = false;
  bool occluded = false;  // not reported on every platform; false when unknown
  bool focused = true;
  double dt = 0.0;  // seconds since the previous frame

  // Presses of `key` this frame, repeats included.
  int presses(Key key) const;
  bool pressed(Key key) const { return presses(key) > 0; }
};

// The key events of the frame being drawn as the frame handler publishes them in the toolkit
// context (kit::set_frame_keys), with the toolkit frame they belong to.
struct FrameKeys {
  int frame = -1;
  std::vector<KeyEvent> keys;
  bool window_focused = true;
};

}  // namespace tarlumen::app::ui
