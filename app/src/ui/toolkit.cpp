// The toolkit operations beyond its public interface, on the current ImGui context.
#include "ui/toolkit.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/context.hpp"

namespace tarlumen::app::ui {

bool within_frame() {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  return g != nullptr && g->WithinFrameScope;
}

bool in_window() { return ImGui::GetCurrentContext() != nullptr && ImGui::GetCurrentWindowRead() != nullptr; }

bool current_window_hovered() {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  return g != nullptr && g->HoveredWindow == g->CurrentWindow;
}

bool rect_visible(Ui& ui, Rect rect) {
  const Context* context = ui.context();
  if (context == nullptr || !in_window()) return true;
  const float z = context->zoom();
  return ImGui::IsRectVisible({rect.min.x * z, rect.min.y * z}, {rect.max.x * z, rect.max.y * z});
}

void cancel_horizontal_focus_move() {
  if (!within_frame()) return;
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  if (g.NavMoveSubmitted && (g.NavMoveDir == ImGuiDir_Left || g.NavMoveDir == ImGuiDir_Right)) {
    ImGui::NavMoveRequestCancel();
  }
}

void close_popups() {
  if (within_frame()) ImGui::ClosePopupToLevel(0, true);
}

void extend_content_to(const Context& context, float y) {
  if (!in_window()) return;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, y * context.zoom());
}

Id last_item_id() { return ImGui::GetItemID(); }

Id hash_text(std::string_view text, Id seed) { return ImHashStr(text.data(), text.size(), seed); }

}  // namespace tarlumen::app::ui
