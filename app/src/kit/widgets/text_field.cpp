/*
 * Draws a kit-styled input box and lays a frameless ImGui text input over its inner part, so the
 * kit owns the look while ImGui does the editing. Edits go straight into the caller's string, held
 * by a per-character callback to a code-point limit that is counted afresh at each call. Outside
 * an ImGui window the string is just painted. Both paths end in the same accessibility record. A
 * helper supplies hover text for disabled widgets.
 */
#include "kit/widgets/text_field.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "kit/widgets/access.hpp"
#include "ui/context.hpp"
#include "ui/font_atlas.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::kit {

namespace {

using theme::TextRole;

// ImGui takes style colours as straight-alpha floats from 0 to 1, so premultiplication is undone
// before scaling.
ImVec4 vec4(Colour premultiplied) {
  const Colour c = ui::to_straight(premultiplied);
  return {c.r / 255.0F, c.g / 255.0F, c.b / 255.0F, c.a / 255.0F};
}

// The toolkit filters each typed or pasted character before it goes in; the count starts at
// the text's length and grows with every accepted character of this frame.
struct Limit {
  std::size_t count = 0;
  std::size_t max = 0;
};

int limit_filter(ImGuiInputTextCallbackData* data) {
  auto* limit = static_cast<Limit*>(data->UserData);
  // Returning 1 makes ImGui drop the character. With a maximum of 40 and 39 code points present, a
  // two-character paste keeps its first and loses its second.
  if (limit->count >= limit->max) return 1;
  ++limit->count;
  return 0;
}

}  // namespace

// Continuation bytes look like 10xxxxxx and are skipped: é, stored as C3 A9, counts once.
std::size_t code_point_count(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

TextFieldResponse text_field(ui::Ui& ui, const TextField& field, std::string& buffer) {
  const Look lk = look(ui);
  const Palette& p = lk.palette;
  ui::Painter& painter = ui.painter();
  const float ow = lk.inactive_outline.width;
  const float height = std::max(field.min_height, kControlHeight);
  const ui::Response box = ui.allocate_exact_size({ui.available_width(), height + 2.0F * ow});
  painter.rect_filled(box.rect, kControlRadius, p.input);
  painter.rect_stroke(box.rect, kControlRadius, lk.inactive_outline, ui::StrokeKind::Inside);
  const ui::Rect edit =
      ui::Rect::from_min_size({box.rect.min.x + ow + 12.0F, box.rect.min.y + ow},
                              {std::max(0.0F, box.rect.width() - 24.0F - 2.0F * ow), height});
  TextFieldResponse out;
  out.response.rect = edit;
  ui::Context* ctx = ui.context();
  if (ctx != nullptr && ui::in_window()) {
    const float z = ctx->zoom();
    ImFont* font = ctx->atlas().font(TextRole::Body, z);
    if (font != nullptr) ImGui::PushFont(font);
    const float font_px = ImGui::GetFontSize();
    ImGui::SetCursorScreenPos({edit.min.x * z, edit.min.y * z});
    // InputText is as tall as its font plus twice this padding, so the frame fills the scaled
    // height with the text centred: 40 px, zoom 1 and a 16-px font give 12.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {0.0F, std::max(0.0F, (height * z - font_px) / 2.0F)});
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0F);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, vec4(p.text));
    ImGui::SetNextItemWidth(edit.width() * z);
    // This targets the next item submitted, so it must come before InputText.
    if (field.take_focus && ui.enabled()) ImGui::SetKeyboardFocusHere(0);
    const std::string label = "##" + std::string(field.id);
    // With EnterReturnsTrue the return value reports Enter and not edits, so a change is found by
    // comparing with this copy.
    const std::string before = buffer;
    Limit limit{code_point_count(buffer), field.max_code_points};
    if (!ui.enabled()) ImGui::BeginDisabled(true);
    out.enter = ImGui::InputText(label.c_str(), &buffer,
                                 ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackCharFilter,
                                 limit_filter, &limit);
    if (!ui.enabled()) ImGui::EndDisabled();
    out.response.changed = buffer != before;
    // These queries describe the last item submitted, so no other item may come between InputText
    // and them.
    out.response.hovered = ImGui::IsItemHovered();
    out.response.focused = ImGui::IsItemActive();
    out.response.id = ui::last_item_id();
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(2);
    if (font != nullptr) ImGui::PopFont();
  } else {
    painter.text({edit.min.x, edit.center().y - painter.row_height(TextRole::Body) / 2.0F}, TextRole::Body, p.text, buffer);
  }
  register_access({Role::TextInput, std::string(field.accessible_label), ui.enabled(), std::nullopt, std::nullopt, {},
                   out.response.rect, out.response.changed});
  if (out.response.focused && window_focused(ui)) paint_focus_ring(painter, box.rect, 12.0F, lk.selection_outline);
  return out;
}

void hover_text_even_disabled(ui::Ui& ui, const ui::Response& response, std::string_view text) {
  ui::Response hovered = response;
  hovered.hovered = response.hovered || pointer_over(ui, response.rect);
  // Its own wait, keyed by the text: the widget's own tooltip, not hovered while disabled,
  // clears the wait kept under the widget's id every frame.
  hovered.id = 0;
  hover_tooltip(ui, hovered, text);
}

}  // namespace tarlumen::app::kit
