// Modal layers over the toolkit's windows.
#include "ui/modal.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/context.hpp"
#include "ui/imgui_painter.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::ui {
namespace {

// The modals drawn in this frame and the previous one, in drawing order.
struct ModalStack {
  int frame = -1;
  std::vector<Id> current;
  std::vector<Id> previous;
};

struct ModalMemory {
  float content_height = 0.0F;
  bool measured = false;
  bool popup_open_at_end = false;
};

bool topmost_of(ModalStack& stack, Id id) {
  const int frame = ImGui::GetFrameCount();
  if (stack.frame != frame) {
    stack.previous = std::exchange(stack.current, {});
    stack.frame = frame;
  }
  stack.current.push_back(id);
  const auto it = std::ranges::find(stack.previous, id);
  // A modal first shown this frame is above everything drawn before it.
  if (it == stack.previous.end()) return true;
  return std::next(it) == stack.previous.end();
}

constexpr ImGuiWindowFlags kLayerFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                         ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav;

}  // namespace

ModalLayers modal_layers(Ui& parent, std::string_view id, const std::function<Rect(float)>& frame_of,
                         const std::function<Rect(Rect)>& content_of,
                         const std::function<void(Painter&, Rect, Rect)>& paint_backdrop,
                         const std::function<void(Ui&)>& body) {
  ModalLayers out;
  Context* context = parent.context();
  const Id key = parent.make_id(std::string("#modal") + std::string(id));
  if (context == nullptr || !within_frame()) {
    // Pure layout: both layers go to the parent's painter over the parent's area.
    const Rect screen = parent.max_rect();
    const Rect frame = frame_of(0.0F);
    paint_backdrop(parent.painter(), screen, frame);
    Ui content(nullptr, parent.painter(), content_of(frame), Layout::top_down(), key);
    body(content);
    out.backdrop.rect = screen;
    out.frame.rect = frame;
    out.topmost = true;
    return out;
  }

  ModalMemory& memory = context->widget_state<ModalMemory>(key);
  out.topmost = topmost_of(context->widget_state<ModalStack>(), key);
  out.popup_was_open = memory.popup_open_at_end;
  const float z = context->zoom();
  const Vec2 size = screen_size(*context);
  const Rect screen = Rect::from_min_size({0.0F, 0.0F}, size);
  const Rect frame = frame_of(memory.content_height);
  Painter& parent_painter = parent.painter();
  const bool own_painters = parent_painter.toolkit_backed();
  const std::string name(id);

  // The backdrop: a window over everything that senses clicks outside the frame.
  ImGui::SetNextWindowPos({0.0F, 0.0F});
  ImGui::SetNextWindowSize({size.x * z, size.y * z});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0F, 0.0F});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0F);
  ImGui::Begin(("##backdrop-" + name).c_str(), nullptr, kLayerFlags | ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGuiWindow* backdrop_window = ImGui::GetCurrentWindow();
  if (ImGui::IsWindowAppearing()) ImGui::BringWindowToDisplayFront(backdrop_window);
  {
    ImGuiPainter layer(*context, ImGui::GetWindowDrawList());
    Painter& painter = own_painters ? static_cast<Painter&>(layer) : parent_painter;
    paint_backdrop(painter, screen, frame);
    Ui region(context, painter, screen, Layout::top_down(), key);
    out.backdrop = region.allocate_rect(screen, Sense::Click, "#backdrop");
  }
  ImGui::End();

  // The framed window above it.
  ImGui::SetNextWindowPos({frame.min.x * z, frame.min.y * z});
  ImGui::SetNextWindowSize({frame.width() * z, frame.height() * z});
  // The frame takes keyboard input, so Enter acts on the button that was given the focus.
  ImGui::Begin(("##modal-" + name).c_str(), nullptr, kLayerFlags & ~ImGuiWindowFlags_NoNavInputs);
  ImGui::PopStyleVar(2);
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (ImGui::IsWindowAppearing()) ImGui::FocusWindow(window);
  if (out.topmost) context->trap_focus(window);
  {
    ImGuiPainter layer(*context, ImGui::GetWindowDrawList());
    Painter& painter = own_painters ? static_cast<Painter&>(layer) : parent_painter;
    const float opacity = painter.opacity();
    // Before the first measure the frame's height is a guess: show nothing until the next frame.
    if (!memory.measured) {
      painter.set_opacity(0.0F);
      context->request_animation_frame();
    }
    Ui content(context, painter, content_of(frame), Layout::top_down(), key);
    content.set_spacing(parent.spacing());
    body(content);
    painter.set_opacity(opacity);
    const Rect used = content.min_rect();
    memory.content_height = std::max(0.0F, used.max.y - content_of(frame).min.y);
    memory.measured = true;
    out.frame.rect = frame;
    out.frame.hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows);
  }
  ImGui::End();
  memory.popup_open_at_end = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  return out;
}

}  // namespace tarlumen::app::ui
