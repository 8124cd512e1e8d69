// What one frame sees of the window: every key event since the previous frame (so presses
// and repeats can be counted), the close request and the window state, plus the viewport
// commands the frame may send back. The collector turns window events into frame input.
#pragma once

#include <cstdint>
#include <vector>

namespace tarlumen::app::shell {

enum class Key : std::uint8_t { Other, Escape, Enter, Space, Tab, Backspace, Left, Right, Up, Down, F3, F11 };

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

struct ViewportCommand {
  enum class Kind : std::uint8_t { Close, Fullscreen };
  Kind kind = Kind::Close;
  bool on = false;  // for Fullscreen

  static constexpr ViewportCommand close() { return {Kind::Close, false}; }
  static constexpr ViewportCommand fullscreen(bool on) { return {Kind::Fullscreen, on}; }
};

// Gathers the events between two frames. A close asked for by a command or by the window
// system reaches the frame after it as `close_requested`, so that frame can run the closing steps.
class InputCollector {
 public:
  void key(const KeyEvent& event) { pending_.keys.push_back(event); }
  void close() { pending_.close_requested = true; }
  void command(const ViewportCommand& command);
  // Commands sent since the last take, for the window to carry out (Close stays pending as a request).
  std::vector<ViewportCommand> take_commands();
  // A close request or a command is waiting for the next frame.
  bool pending() const { return pending_.close_requested || !commands_.empty(); }
  // The input of the next frame; starts the collection of the following one.
  FrameInput take_frame(bool minimized, bool occluded, bool focused, double dt);

 private:
  FrameInput pending_;
  std::vector<ViewportCommand> commands_;
};

}  // namespace tarlumen::app::shell
