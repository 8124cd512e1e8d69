// The combo box's face over the toolkit's popup list.
#include "kit/widgets/combo_box.hpp"

#include <algorithm>

#include "kit/metrics.hpp"
#include "kit/widgets/access.hpp"
#include "ui/combo.hpp"

namespace tarlumen::app::kit {

// Reserves the face, lets `combo_popup` handle the click and the list, then paints the face from
// the result. The caller keeps the current index and must store `chosen` when it is set.
ComboBoxResult combo_box(ui::Ui& ui, std::string_view id, std::span<const std::string> options, std::size_t current,
                         std::string_view hover_text) {
  const Look lk = look(ui);
  ui::Painter& painter = ui.painter();
  float widest = 0.0F;
  // Measuring all the options, not just the current one, keeps the face the same width whatever is
  // chosen.
  for (const std::string& o : options) widest = std::max(widest, painter.text_size(theme::TextRole::Body, o).x);
  // A widest option of 100 px gives a face of 144 px; an empty list gives 44 px.
  const ui::Vec2 size{round_to_32nd(widest + 24.0F + 20.0F), kControlHeight};
  const ui::Rect rect = ui.allocate_exact_size(size).rect;
  // Runs before the painting because the fill depends on whether the list is open.
  const ui::ComboResponse r = ui::combo_popup(ui, id, rect, options, current, list_look(ui));
  painter.rect_filled(rect, kControlRadius, r.open || r.face.hovered ? lk.palette.raised : lk.palette.input);
  painter.rect_stroke(rect, kControlRadius, lk.inactive_outline, ui::StrokeKind::Inside);
  // An index past the end, as with an empty list, shows an empty face.
  const std::string_view label = current < options.size() ? std::string_view(options[current]) : std::string_view{};
  const float text_h = painter.row_height(theme::TextRole::Body);
  painter.text({rect.min.x + 12.0F, rect.center().y - text_h / 2.0F}, theme::TextRole::Body, lk.palette.text, label);
  const float cx = rect.max.x - 16.0F;
  const float cy = rect.center().y;
  const ui::Vec2 chevron[3] = {{cx - 5.0F, cy - 2.5F}, {cx + 5.0F, cy - 2.5F}, {cx, cy + 3.5F}};
  painter.convex_filled(chevron, lk.palette.text_muted);
  register_access({Role::Button, std::string(hover_text), ui.enabled(), std::nullopt, std::nullopt, std::string(hover_text), rect});
  // No tooltip while the list is open, as it could cover the options.
  if (!r.open) hover_tooltip(ui, r.face, hover_text);
  return {r.face, r.chosen};
}

}  // namespace tarlumen::app::kit
