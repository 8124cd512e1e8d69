/*
 * Styles the toolkit's popup lists through its style stacks: a ListStyle pushes the look when
 * built and pops it when destroyed, and list_item draws rows in between. Colours are turned from
 * premultiplied to straight alpha on the way.
 */
#include "ui/popup_list.hpp"

#include <imgui.h>

namespace tarlumen::app::ui {
namespace {

ImVec4 straight(Colour premultiplied) {
  const Colour c = to_straight(premultiplied);
  return {c.r / 255.0F, c.g / 255.0F, c.b / 255.0F, c.a / 255.0F};
}

}  // namespace

ListStyle::ListStyle(const ListLook& look) {
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {look.margin, look.margin});
  ImGui::PushStyleColor(ImGuiCol_PopupBg, straight(look.fill));
  ImGui::PushStyleColor(ImGuiCol_Text, straight(look.text));
  ImGui::PushStyleColor(ImGuiCol_Header, straight(look.selected_fill));
  ImGui::PushStyleColor(ImGuiCol_HeaderHovered, straight(look.hovered));
  ImGui::PushStyleColor(ImGuiCol_HeaderActive, straight(look.hovered));
}

ListStyle::~ListStyle() {
  // These counts must match the pushes in the constructor, or the style stacks end up unbalanced.
  ImGui::PopStyleColor(5);
  ImGui::PopStyleVar();
}

bool list_item(const char* label, bool selected, const ListLook& look) {
  // Only the selected row overrides the text colour, popped straight after it.
  if (selected) ImGui::PushStyleColor(ImGuiCol_Text, straight(look.selected_text));
  const bool chosen = ImGui::Selectable(label, selected);
  if (selected) ImGui::PopStyleColor();
  return chosen;
}

}  // namespace tarlumen::app::ui
