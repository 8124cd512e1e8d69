// The combo box's list over the toolkit's popup.
#include "ui/combo.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>

#include "ui/context.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::ui {

ComboResponse combo_popup(Ui& ui, std::string_view id, Rect rect, std::span<const std::string> options,
                          std::size_t current, const ListLook& look) {
  ComboResponse out;
  out.face.rect = rect;
  Context* context = ui.context();
  if (context == nullptr || !in_window()) {
    // The space is still taken, so the layout is the same whether or not the toolkit can draw.
    ui.allocate_rect(rect);
    return out;
  }
  const float z = context->zoom();
  const std::string label = "##" + std::string(id);
  const std::string popup = label + "-list";
  // Rects are in logical pixels and ImGui works in scaled ones, so each position and size passed
  // to it is multiplied by the zoom.
  ImGui::SetCursorScreenPos({rect.min.x * z, rect.min.y * z});
  const bool enabled = ui.enabled();
  if (!enabled) ImGui::BeginDisabled(true);
  // ImGui asserts on an invisible button of zero size, so both sides are at least 1.
  const bool pressed = ImGui::InvisibleButton(label.c_str(), {std::max(1.0F, rect.width() * z), std::max(1.0F, rect.height() * z)});
  out.face.id = last_item_id();
  out.face.hovered = ImGui::IsItemHovered();
  out.face.pressed = ImGui::IsItemActive();
  out.face.clicked = pressed;
  if (pressed) ImGui::OpenPopup(popup.c_str());
  // Position and size apply to the next window begun, so they must come before BeginPopup. The
  // list starts 4 logical pixels below the face and is at least as wide; its height is left open.
  ImGui::SetNextWindowPos({rect.min.x * z, (rect.max.y + 4.0F) * z});
  ImGui::SetNextWindowSizeConstraints({rect.width() * z, 0.0F}, {FLT_MAX, FLT_MAX});
  const ListStyle style(look);
  if (ImGui::BeginPopup(popup.c_str())) {
    out.open = true;
    for (std::size_t i = 0; i < options.size(); ++i) {
      // The index keeps options with equal texts apart as separate items.
      ImGui::PushID(static_cast<int>(i));
      if (list_item(options[i].c_str(), i == current, look)) out.chosen = i;
      // Only in the frame the list appears, so keyboard navigation starts at the current option
      // and is not pulled back to it later.
      if (i == current && ImGui::IsWindowAppearing()) ImGui::SetItemDefaultFocus();
      ImGui::PopID();
    }
    // ImGui wants EndPopup only when BeginPopup returned true, unlike EndDisabled below, which
    // must match every BeginDisabled.
    ImGui::EndPopup();
  }
  if (!enabled) ImGui::EndDisabled();
  ui.allocate_rect(rect);
  return out;
}

}  // namespace tarlumen::app::ui
