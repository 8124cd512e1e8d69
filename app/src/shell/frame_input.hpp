// The frame input (ui/frame_input.hpp) as the shell gathers it, plus the viewport commands the
// frame may send back. The collector turns window events into frame input.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ui/rgba_image.hpp"

#include "ui/frame_input.hpp"

namespace tarlumen::app::shell {

// The window's pictures (captures, icons, textures) are the plain image of the ui layer.
using ui::PictureCallback;
using ui::RgbaImage;

using ui::FrameInput;
using ui::Key;
using ui::KeyEvent;

struct ViewportCommand {
  enum class Kind : std::uint8_t { Close, Fullscreen, Picture };
  Kind kind = Kind::Close;
  bool on = false;          // for Fullscreen
  PictureCallback picture;  // for Picture

  static ViewportCommand close() { return {Kind::Close, false, {}}; }
  static ViewportCommand fullscreen(bool on) { return {Kind::Fullscreen, on, {}}; }
  static ViewportCommand take_picture(PictureCallback callback) { return {Kind::Picture, false, std::move(callback)}; }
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
