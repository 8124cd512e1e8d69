// Headless frames for widget tests: an ImGui context without a window or renderer, one
// full-screen window per frame, a recording painter, and simulated pointer and keys.
#pragma once

#include <imgui.h>

#include <functional>
#include <vector>

#include "kit/widget_support.hpp"
#include "shell/frame_input.hpp"
#include "ui/context.hpp"
#include "ui/recording_painter.hpp"
#include "ui/toolkit.hpp"
#include "ui/theme.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::testing_kit {

// Key indices of the simulated keyboard.
enum : int { kKeySpace = 1, kKeyEnter, kKeyLeft, kKeyRight, kKeyUp, kKeyDown, kKeyTab };

class Harness {
 public:
  explicit Harness(Theme theme = Theme::Dark, ui::Vec2 size = {1600.0F, 1000.0F}) : size_(size) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = {size.x, size.y};
    io.DeltaTime = 1.0F / 60.0F;
    io.KeyMap[ImGuiKey_Space] = kKeySpace;
    io.KeyMap[ImGuiKey_Enter] = kKeyEnter;
    io.KeyMap[ImGuiKey_LeftArrow] = kKeyLeft;
    io.KeyMap[ImGuiKey_RightArrow] = kKeyRight;
    io.KeyMap[ImGuiKey_UpArrow] = kKeyUp;
    io.KeyMap[ImGuiKey_DownArrow] = kKeyDown;
    io.KeyMap[ImGuiKey_Tab] = kKeyTab;
    ui::configure_toolkit(ctx);
    ui::apply_theme(ctx, theme);
    mouse(std::nullopt, false);
  }

  ui::Context ctx;
  ui::RecordingPainter painter;
  bool window_focused = true;  // published with each frame's input

  // Pointer at `p` (logical px), button held or not; none moves it off the window.
  void mouse(std::optional<ui::Vec2> p, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = p ? ImVec2{p->x, p->y} : ImVec2{-FLT_MAX, -FLT_MAX};
    io.MouseDown[0] = down;
  }

  // Gives keyboard focus to the widget with this id in the next frame.
  void focus(ui::Id id) { focus_ = id; }

  // One frame; `keys` are pressed in it (and released before the next).
  void frame(const std::function<void(ui::Ui&)>& body, std::vector<shell::Key> keys = {},
             ui::Rect region = {{0.0F, 0.0F}, {0.0F, 0.0F}}) {
    ctx.prepare_frame();
    ImGuiIO& io = ImGui::GetIO();
    shell::FrameInput input;
    input.focused = window_focused;
    for (shell::Key k : keys) {
      input.keys.push_back({k});
      if (const int index = key_index(k); index != 0) io.KeysDown[index] = true;
    }
    ImGui::NewFrame();
    kit::set_frame_keys(ctx, input);
    ImGui::SetNextWindowPos({0.0F, 0.0F});
    ImGui::SetNextWindowSize({size_.x, size_.y});
    ImGui::Begin("harness", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground);
    if (focus_ != 0) {
      ui::inject_focus(focus_);
    }
    painter.shapes.clear();
    const ui::Rect r = region.width() > 0.0F ? region : ui::Rect{{0.0F, 0.0F}, size_};
    ui::Ui ui(&ctx, painter, r, ui::Layout::top_down(), ImGui::GetID("#region"));
    body(ui);
    ImGui::End();
    ImGui::Render();
    for (int i = 0; i < 512; ++i) io.KeysDown[i] = false;
  }

  // One frame without the harness window, for code that opens windows of its own; `keys`
  // are pressed in it, and Tab moves the focus as in the application's frame.
  void bare_frame(const std::function<void()>& body, std::vector<shell::Key> keys = {}) {
    ctx.prepare_frame();
    ImGuiIO& io = ImGui::GetIO();
    shell::FrameInput input;
    for (shell::Key k : keys) {
      input.keys.push_back({k});
      if (const int index = key_index(k); index != 0) io.KeysDown[index] = true;
    }
    ImGui::NewFrame();
    kit::set_frame_keys(ctx, input);
    body();
    ctx.end_frame();
    ImGui::Render();
    for (int i = 0; i < 512; ++i) io.KeysDown[i] = false;
  }

  // Hover, press and release at `p`: the click is reported in the third frame.
  void click(ui::Vec2 p, const std::function<void(ui::Ui&)>& body, ui::Rect region = {}) {
    mouse(p, false);
    frame(body, {}, region);
    mouse(p, true);
    frame(body, {}, region);
    mouse(p, false);
    frame(body, {}, region);
  }

 private:
  static int key_index(shell::Key k) {
    switch (k) {
      case shell::Key::Space: return kKeySpace;
      case shell::Key::Enter: return kKeyEnter;
      case shell::Key::Left: return kKeyLeft;
      case shell::Key::Right: return kKeyRight;
      case shell::Key::Up: return kKeyUp;
      case shell::Key::Down: return kKeyDown;
      case shell::Key::Tab: return kKeyTab;
      default: return 0;
    }
  }
  ui::Vec2 size_;
  ui::Id focus_ = 0;
};

}  // namespace tarlumen::app::testing_kit
