/*
 * Paints the closed box through the `ui` layer and, once it is clicked, runs an ImGui popup with
 * the options under it. ImGui remembers whether the popup is open, under a name made from the
 * list's id, so that id must stay the same from frame to frame. The current choice belongs to the
 * caller, who has to store the returned index and pass it back as `selected`, with its text as
 * `shown`.
 */
#include "kit/widgets/choice_list.hpp"

#include <imgui.h>

#include <cmath>
#include <string>

#include "kit/metrics.hpp"
#include "kit/widget_support.hpp"
#include "kit/widgets/access.hpp"
#include "kit/widgets/buttons.hpp"
#include "ui/context.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::kit {

namespace {

constexpr float kHeight = kControlHeight;
constexpr float kRadius = 8.0F;

}  // namespace

std::optional<std::size_t> choice_list(ui::Ui& ui, const ChoiceList& list) {
  const Look lk = look(ui);
  const Palette& p = lk.palette;
  // NaN needs its own test, because `std::max` would return it unchanged.
  const float width = std::isnan(list.width) ? 140.0F : std::max(list.width, 48.0F);
  const ui::Response r = ui.allocate_exact_size({width, kHeight}, ui::Sense::Focus, list.id);
  ui::Painter& painter = ui.painter();
  const Colour fill = r.hovered && ui.enabled() ? p.raised : p.input;
  painter.rect_filled(r.rect, kRadius, fill);
  painter.rect_stroke(r.rect, kRadius, lk.inactive_outline, ui::StrokeKind::Inside);
  if (shows_focus(ui, r)) paint_focus_ring(painter, r.rect, kRadius, lk.selection_outline);
  const float chevron = 16.0F;
  // On the right the text leaves 12 px of padding, the 16 px chevron and a 4 px gap, so a box of
  // 140 px has 96 px for text.
  const ui::Rect text_cell{{r.rect.min.x + 12.0F, r.rect.min.y}, {r.rect.max.x - 12.0F - chevron - 4.0F, r.rect.max.y}};
  const std::string shown = truncate_to_width(painter, theme::TextRole::Body, list.shown, text_cell.width());
  const ui::Vec2 ts = painter.text_size(theme::TextRole::Body, shown);
  painter.text({text_cell.min.x, r.rect.center().y - ts.y / 2.0F}, theme::TextRole::Body, p.text, shown);
  const std::string glyph = glyph_text(theme::Icon::chevron_down);
  const ui::Vec2 gs = painter.text_size(theme::Family::Icons, chevron, glyph);
  painter.text({r.rect.max.x - 12.0F - gs.x, r.rect.center().y - gs.y / 2.0F}, theme::Family::Icons, chevron,
               p.text_muted, glyph);
  register_access({Role::Button, std::string(list.id), ui.enabled(), std::nullopt, std::nullopt, {}, r.rect, false});

  std::optional<std::size_t> chosen;
  ui::Context* context = ui.context();
  // Without a context or an ImGui window the box is still painted and registered, but no popup can
  // run.
  if (context == nullptr || !ui::in_window()) return chosen;
  const std::string popup = std::string(list.id) + "#choices";
  if (r.clicked && ui.enabled()) ImGui::OpenPopup(popup.c_str());
  // The rects here are unzoomed while ImGui gets zoomed values: at zoom 1.5 a box that ends at 100
  // puts the popup at 153.
  const float z = context->zoom();
  ImGui::SetNextWindowPos({r.rect.min.x * z, (r.rect.max.y + 2.0F) * z});
  // Equal minimum and maximum widths hold the popup to the box's width, while its height follows
  // the options up to 320 px before zoom. Position and limits apply to the next window begun, so
  // they must come before `BeginPopup`.
  ImGui::SetNextWindowSizeConstraints({width * z, 0.0F}, {width * z, 320.0F * z});
  const ui::ListLook items = list_look(ui);
  const ui::ListStyle style(items);
  if (ImGui::BeginPopup(popup.c_str())) {
    for (std::size_t i = 0; i < list.options.size(); ++i) {
      const bool selected = list.selected == i;
      // The index keeps the ImGui ids apart when two options have the same text.
      ImGui::PushID(static_cast<int>(i));
      if (ui::list_item(list.options[i].c_str(), selected, items)) chosen = i;
      // Space picks through the toolkit's navigation; Enter does here, as on every other widget.
      if (ImGui::IsItemFocused() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false)) {
        chosen = i;
        ImGui::CloseCurrentPopup();
      }
      if (selected) {
        // The keyboard starts on the current choice.
        ImGui::SetItemDefaultFocus();
        // Done only in the frame the popup appears; on each frame it would pull the list back
        // while the user scrolls.
        if (ImGui::IsWindowAppearing()) ImGui::SetScrollHereY();
      }
      ImGui::PopID();
    }
    ImGui::EndPopup();
  }
  return chosen;
}

}  // namespace tarlumen::app::kit
