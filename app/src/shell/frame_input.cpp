// The collection of frame input between two frames.
#include "shell/frame_input.hpp"

namespace tarlumen::app::shell {

// Folds a Close into the pending input, so repeats merge into one request, and queues other
// commands in order; each take empties its own store.
void InputCollector::command(const ViewportCommand& c) {
  if (c.kind == ViewportCommand::Kind::Close) {
    pending_.close_requested = true;
    return;
  }
  commands_.push_back(c);
}

std::vector<ViewportCommand> InputCollector::take_commands() {
  std::vector<ViewportCommand> out;
  out.swap(commands_);
  return out;
}

FrameInput InputCollector::take_frame(bool minimized, bool occluded, bool focused, double dt) {
  FrameInput out = std::move(pending_);
  // Moving need not clear the flags, so without this reset one close request could reach every
  // later frame.
  pending_ = FrameInput{};
  out.minimized = minimized;
  out.occluded = occluded;
  out.focused = focused;
  out.dt = dt;
  return out;
}

}  // namespace tarlumen::app::shell
