// A toolkit context without a window for tests: frames run on ImGui alone, with a mouse and
// keys set by the test, and a region drawn into a recording painter.
#pragma once

#include <imgui.h>

#include <functional>

#include "ui/context.hpp"
#include "ui/recording_painter.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::testing {

class HeadlessUi {
 public:
  HeadlessUi() {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = {800.0F, 600.0F};
    io.DeltaTime = 1.0F / 60.0F;
    io.KeyMap[ImGuiKey_Tab] = kTab;
    io.KeyMap[ImGuiKey_Enter] = kEnter;
    io.KeyMap[ImGuiKey_Space] = kSpace;
    io.KeyMap[ImGuiKey_UpArrow] = kUp;
  }

  static constexpr int kTab = 1;
  static constexpr int kEnter = 2;
  static constexpr int kSpace = 3;
  static constexpr int kUp = 4;

  ui::Context context;
  ui::RecordingPainter painter;

  void mouse(float x, float y, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = {x, y};
    io.MouseDown[0] = down;
  }
  void key(int index, bool down) { ImGui::GetIO().KeysDown[index] = down; }

  // One frame: the body draws into a full-screen window with a region over `rect` (logical px).
  void frame(const std::function<void(ui::Ui&)>& body, ui::Rect rect = {{0, 0}, {400, 300}},
             ui::Layout layout = ui::Layout::top_down()) {
    context.make_current();
    context.prepare_frame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    painter.shapes.clear();
    ui::Ui ui(&context, painter, rect, layout, ImGui::GetID("#region"));
    body(ui);
    ImGui::End();
    context.end_frame();
    ImGui::Render();
  }
};

}  // namespace tarlumen::app::testing
