// The toolkit operations beyond its public interface, on the current ImGui context.
#include "ui/toolkit.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <string>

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

void cancel_vertical_focus_move() {
  if (!within_frame()) return;
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  if (g.NavMoveSubmitted && (g.NavMoveDir == ImGuiDir_Up || g.NavMoveDir == ImGuiDir_Down)) {
    ImGui::NavMoveRequestCancel();
  }
}

void focus_last_item() {
  if (in_window()) ImGui::SetKeyboardFocusHere(-1);
}

bool last_item_deactivated() { return in_window() && ImGui::IsItemDeactivated(); }

void close_popups() {
  if (within_frame()) ImGui::ClosePopupToLevel(0, true);
}

void extend_content_to(const Context& context, float y) {
  if (!in_window()) return;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, y * context.zoom());
}

Id last_item_id() { return ImGui::GetItemID(); }

void empty_edited_text(Id field) {
  if (ImGui::GetCurrentContext() == nullptr || field == 0) return;
  ImGuiInputTextState* state = ImGui::GetInputTextState(field);
  if (state == nullptr || state->TextW.Size == 0) return;
  state->ClearText();
  // Escape would bring back the text the editing began with.
  state->InitialTextA.resize(1);
  state->InitialTextA[0] = '\0';
}

Id hash_text(std::string_view text, Id seed) { return ImHashStr(text.data(), text.size(), seed); }

namespace {

ImGuiWindow* find_window(std::string_view name) {
  if (ImGui::GetCurrentContext() == nullptr) return nullptr;
  return ImGui::FindWindowByName(std::string(name).c_str());
}

void hover(ImGuiWindow* window, const Context& context, Vec2 pointer) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const float z = context.zoom();
  g.IO.MousePos = {pointer.x * z, pointer.y * z};
  g.HoveredWindow = window;
}

void focus(ImGuiWindow* window, Id id) {
  ImGui::SetFocusID(id, window);
  ImGuiContext& g = *ImGui::GetCurrentContext();
  // The toolkit's own first focus of a window that just appeared would land next frame on its
  // first item and win over this one.
  g.NavInitRequest = false;
  g.NavInitResultId = 0;
  g.NavDisableHighlight = false;
  g.NavDisableMouseHover = false;
}

}  // namespace

std::optional<Id> window_id(std::string_view window) {
  const ImGuiWindow* w = find_window(window);
  return w != nullptr ? std::optional<Id>(w->ID) : std::nullopt;
}

// The toolkit names a child "parent/child_XXXXXXXX" after the child's id within the parent.
std::string child_window_name(std::string_view parent, std::string_view child) {
  const auto parent_id = window_id(parent);
  if (!parent_id) return {};
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", hash_text(child, *parent_id));
  return std::string(parent) + "/" + std::string(child) + "_" + hex;
}

void inject_hover(const Context& context, Vec2 pointer) {
  if (ImGui::GetCurrentContext() != nullptr) hover(ImGui::GetCurrentContext()->CurrentWindow, context, pointer);
}

bool inject_hover(const Context& context, std::string_view window, Vec2 pointer) {
  ImGuiWindow* w = find_window(window);
  if (w == nullptr) return false;
  hover(w, context, pointer);
  return true;
}

void inject_focus(Id id) {
  if (ImGui::GetCurrentContext() != nullptr) focus(ImGui::GetCurrentContext()->CurrentWindow, id);
}

bool inject_focus(std::string_view window, Id id) {
  ImGuiWindow* w = find_window(window);
  if (w == nullptr) return false;
  focus(w, id);
  return true;
}

bool inject_scroll(const Context& context, std::string_view window, float y) {
  ImGuiWindow* w = find_window(window);
  if (w == nullptr) return false;
  ImGui::SetScrollY(w, y * context.zoom());
  return true;
}

}  // namespace tarlumen::app::ui
