// The window shell: an SDL2 window with an OpenGL 3.3 context and Dear ImGui on it, an
// event-driven loop that sleeps until input or a requested repaint, two entries per frame
// (logic, then ui), viewport commands, RGBA texture upload and offscreen frame capture.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/frame_input.hpp"
#include "shell/frame_pacing.hpp"
#include "tarlumen/core/repaint.hpp"
#include "ui/context.hpp"
#include "ui/painter.hpp"
#include "ui/rgba_image.hpp"

union SDL_Event;

namespace tarlumen::app::shell {

struct WindowOptions {
  std::string title = "Tarlumen";
  int width = 1280;
  int height = 720;
  int min_width = 960;
  int min_height = 540;
  bool visible = true;
  const RgbaImage* icon = nullptr;
};

struct ShellError {
  std::string text;
  std::string message() const { return text; }
};

class Shell;

// What a frame entry gets: the toolkit context, this frame's input and the shell for commands.
struct Frame {
  ui::Context& context;
  const FrameInput& input;
  Shell& shell;
};

class FrameHandler {
 public:
  virtual ~FrameHandler() = default;
  // Before drawing; may do work of its own when the window is not drawn.
  virtual void logic(Frame&) {}
  virtual void ui(Frame& frame) = 0;
};

class Shell {
 public:
  // Fails with a clear message when no display or OpenGL 3.3 is available.
  static std::expected<std::unique_ptr<Shell>, ShellError> open(const WindowOptions& options);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  ui::Context& context() { return *context_; }

  // A handle that wakes the loop from any thread, at once or after a delay.
  Repaint repaint() const;
  // Main thread: the frame drawing now is to be followed by another as soon as the display
  // can show it (paced to the refresh rate where vertical sync is not honoured).
  void request_continuous();
  // Carried out after the current frame; Close reaches the next frame as a close request.
  void send(const ViewportCommand& command);

  // Runs frames until the frame that saw a close request has ended. While the window is
  // minimized only the logic entry runs and nothing is drawn.
  void run(FrameHandler& handler);
  // One frame now, without waiting; false once closed.
  bool run_frame(FrameHandler& handler);
  bool closed() const { return closed_; }

  ui::TextureId upload_rgba(const RgbaImage& image);
  void release(ui::TextureId texture);

  // Draws `frames` frames of `width` x `height` into an offscreen buffer and reads the last back.
  std::expected<RgbaImage, ShellError> render_offscreen(FrameHandler& handler, int width, int height, int frames = 2);

  bool fullscreen() const { return fullscreen_; }

 private:
  struct Impl;
  Shell();
  void frame(FrameHandler& handler, int offscreen_width, int offscreen_height);
  void end_pacing(std::int64_t frame_start);

  std::unique_ptr<Impl> impl_;
  std::unique_ptr<ui::Context> context_;
  InputCollector collector_;
  std::shared_ptr<RepaintDeadline> deadline_;  // steady-clock ns of the next repaint
  std::chrono::steady_clock::time_point last_frame_;
  bool closed_ = false;
  bool fullscreen_ = false;
  bool had_input_ = true;
  bool in_frame_ = false;
  FramePacer pacer_{true, 0};
  std::uint64_t frames_drawn_ = 0;  // on screen, for the count logged when the loop ends
  double slowest_frame_ms_ = 0.0;   // the longest drawn frame after the first, logged then too
  std::vector<PictureCallback> pictures_;  // asked for, served by the next drawn frame
  std::vector<SDL_Event> held_;  // window events kept for the next frame (a quick key release)
};

// The bound framebuffer's pixels (rows top to bottom, alpha 255); empty for a zero size.
RgbaImage read_framebuffer(int width, int height);

// Opens the window, builds the application once through `create` (which may fail), runs
// frames until the window closes and closes it.
using CreateApp = std::function<std::expected<std::unique_ptr<FrameHandler>, ShellError>(Shell& shell)>;
std::expected<void, ShellError> run(const WindowOptions& options, const CreateApp& create);

// Opens a web link (http or https only) in the system's browser; false when refused or failed.
bool open_link(std::string_view url);

// Writes RGBA pixels as a PNG file.
bool write_png(const std::string& path, const RgbaImage& image);

}  // namespace tarlumen::app::shell
