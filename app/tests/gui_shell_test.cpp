// The window shell with a real (hidden) window: close requests end the loop after the frame
// that saw them, repaints from other threads wake it, key events reach the frame input, and
// uploaded textures are drawn.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "shell/shell.hpp"
#include "ui/ui.hpp"

// The system's D-Bus library, which SDL opens, keeps a buffer it never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace tarlumen::app::shell {
namespace {

using namespace std::chrono_literals;

// Returns null after recording a failure, so each caller checks the pointer with ASSERT_TRUE
// before using it. ADD_FAILURE is used because gtest's fatal assertions only compile in functions
// that return void.
std::unique_ptr<Shell> open_hidden() {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    ADD_FAILURE() << "no display: this test needs an X server (scripts/test starts Xvfb and exports DISPLAY)";
    return nullptr;
  }
  WindowOptions o;
  o.visible = false;
  o.width = 320;
  o.height = 200;
  o.min_width = 100;
  o.min_height = 100;
  auto s = Shell::open(o);
  if (!s) {
    ADD_FAILURE() << s.error().message();
    return nullptr;
  }
  return std::move(*s);
}

// Stores the input before calling on_ui, so inside on_ui inputs.size() is the number of the
// current frame, counted from 1. The tests use that to act on one chosen frame. An empty on_ui is
// allowed.
struct Recorder final : FrameHandler {
  std::function<void(Frame&)> on_ui;
  std::vector<FrameInput> inputs;
  int logic_calls = 0;
  void logic(Frame&) override { ++logic_calls; }
  void ui(Frame& f) override {
    inputs.push_back(f.input);
    if (on_ui) on_ui(f);
  }
};

TEST(GuiShell, CloseCommandEndsTheLoopAfterTheNextFrame) {
  auto shell = open_hidden();
  ASSERT_TRUE(shell);
  Recorder r;
  r.on_ui = [&](Frame& f) {
    if (r.inputs.size() == 1) f.shell.repaint().now();  // the loop sleeps unless asked
    // Frame 1 asks for a repaint, frame 2 sends the close, frame 3 sees the request and is the
    // last, hence three inputs below.
    if (r.inputs.size() == 2) f.shell.send(ViewportCommand::close());
  };
  const auto start = std::chrono::steady_clock::now();
  shell->run(r);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  ASSERT_EQ(r.inputs.size(), 3U);
  EXPECT_FALSE(r.inputs[1].close_requested);
  EXPECT_TRUE(r.inputs[2].close_requested);  // the frame after the command sees the request
  EXPECT_EQ(r.logic_calls, 3);               // two entries per frame
  EXPECT_TRUE(shell->closed());
  // A closed shell refuses further frames and says so by returning false.
  EXPECT_FALSE(shell->run_frame(r));
}

TEST(GuiShell, RepaintFromAnotherThreadWakesTheSleepingLoop) {
  auto shell = open_hidden();
  ASSERT_TRUE(shell);
  Recorder r;
  std::thread worker;
  std::atomic<bool> asked{false};
  r.on_ui = [&](Frame& f) {
    if (r.inputs.size() == 1) {
      // The repaint handle is copied into the thread because the worker outlives the frame that
      // started it; asked is shared by reference and is atomic for that reason.
      worker = std::thread([&asked, rp = f.shell.repaint()] {
        std::this_thread::sleep_for(30ms);
        // The pause gives the first frame time to end, so the request meets a loop that is already
        // asleep.
        asked = true;
        // Must follow the store to asked: otherwise the woken frame could still read false, send
        // no close, and leave the loop asleep for good.
        rp.now();
      });
    }
    // Without the wake-up nothing else would bring this frame.
    if (asked) f.shell.send(ViewportCommand::close());
  };
  const auto start = std::chrono::steady_clock::now();
  shell->run(r);
  // A std::thread destroyed while still joinable terminates the program.
  worker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(r.inputs.back().close_requested);
}

TEST(GuiShell, KeyEventsOfAFrameAreAllCounted) {
  auto shell = open_hidden();
  ASSERT_TRUE(shell);
  Recorder r;
  shell->run_frame(r);
  for (int i = 0; i < 3; ++i) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F3;
    // One real press, then two auto-repeats. presses() counts repeats too, which gives 3, and
    // keys[1] is the first repeat.
    e.key.repeat = i > 0 ? 1 : 0;
    SDL_PushEvent(&e);
  }
  shell->run_frame(r);
  ASSERT_EQ(r.inputs.size(), 2U);
  EXPECT_EQ(r.inputs[1].presses(Key::F3), 3);
  EXPECT_EQ(r.inputs[1].keys[1].repeat, true);
}

TEST(GuiShell, FullScreenCommandIsCarriedOutAfterTheFrame) {
  auto shell = open_hidden();
  ASSERT_TRUE(shell);
  Recorder r;
  r.on_ui = [&](Frame& f) {
    if (r.inputs.size() == 1) f.shell.send(ViewportCommand::fullscreen(true));
  };
  shell->run_frame(r);
  // The handler only queues the command, so the state is read after run_frame returns.
  EXPECT_TRUE(shell->fullscreen());
  r.on_ui = [&](Frame& f) { f.shell.send(ViewportCommand::fullscreen(false)); };
  shell->run_frame(r);
  EXPECT_FALSE(shell->fullscreen());
  EXPECT_FALSE(r.inputs.back().close_requested);
}

TEST(GuiShell, UploadedTexturesAreDrawnAndReleased) {
  auto shell = open_hidden();
  ASSERT_TRUE(shell);
  RgbaImage red{2, 2, std::vector<std::uint8_t>(16, 0)};
  for (int i = 0; i < 4; ++i) {
    // Four bytes per pixel: pixel 2 starts at byte 8, so bytes 8 (red) and 11 (alpha) become 255,
    // while green and blue stay 0.
    red.pixels[i * 4] = 255;
    red.pixels[i * 4 + 3] = 255;
  }
  const ui::TextureId tex = shell->upload_rgba(red);
  ASSERT_NE(tex, 0U);
  EXPECT_EQ(shell->upload_rgba(RgbaImage{2, 2, {}}), 0U);  // wrong pixel count
  Recorder r;
  r.on_ui = [&](Frame& f) {
    // A white tint leaves the texture's own colours as they are, so red over the blue panel proves
    // that the texture was sampled.
    ui::panel(f.context, "image", {{0, 0}, {64, 64}}, theme::Colour::rgb(0x0000ff), 0, ui::Layout::top_down(),
              [&](ui::Ui& u) { u.painter().image(tex, {{8, 8}, {40, 40}}, {{0, 0}, {1, 1}}, theme::Colour::rgb(0xffffff)); });
  };
  auto img = shell->render_offscreen(r, 64, 64, 1);
  ASSERT_TRUE(img.has_value()) << img.error().message();
  // Rows are 64 pixels wide: (20, 20) is pixel 20 * 64 + 20 = 1300, at byte 5200.
  const auto px = [&](int x, int y) { return &img->pixels[(static_cast<std::size_t>(y) * 64 + x) * 4]; };
  EXPECT_EQ(px(20, 20)[0], 255);
  EXPECT_EQ(px(20, 20)[2], 0);
  EXPECT_EQ(px(50, 50)[2], 255);  // the panel fill around it
  // Released only after the render that draws it.
  shell->release(tex);
}

}  // namespace
}  // namespace tarlumen::app::shell
