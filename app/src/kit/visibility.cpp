// Visibility through the toolkit's clip of the current window, in physical px.
#include "kit/visibility.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/context.hpp"

namespace tarlumen::app::kit {

bool rect_visible(ui::Ui& ui, ui::Rect rect) {
  ui::Context* context = ui.context();
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (context == nullptr || g == nullptr || g->CurrentWindow == nullptr) return true;
  const float z = context->zoom();
  return ImGui::IsRectVisible({rect.min.x * z, rect.min.y * z}, {rect.max.x * z, rect.max.y * z});
}

}  // namespace tarlumen::app::kit
