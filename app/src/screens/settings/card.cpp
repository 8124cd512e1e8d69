/*
 * Draws the cards and rows of a page in immediate mode, where a card's fill has to be painted
 * before the height of its content is known. card() therefore uses the height remembered under its
 * key, runs the body, measures it and stores the new height for the next frame. The caller must
 * keep one CardHeights across frames and draw again when `changed` is set. setting_row() places a
 * label and a control inside such a body.
 */
#include "screens/settings/card.hpp"

#include <algorithm>
#include <cmath>

#include "kit/current_palette.hpp"
#include "kit/metrics.hpp"
#include "ui/layout_probe.hpp"
#include "kit/widgets/labels.hpp"
#include "kit/widgets/setting_rows.hpp"

namespace tarlumen::app::screens::settings {

void card(ui::Ui& ui, CardHeights& heights, std::string_view key, const std::function<void(ui::Ui&)>& body,
          float min_inner_height, bool gap) {
  auto it = heights.inner.find(key);
  if (it == heights.inner.end()) it = heights.inner.emplace(std::string(key), 0.0F).first;
  const float inner_height = std::max(it->second, min_inner_height);
  const float width = std::max(ui.available_width(), 2.0F * kCardMargin);
  const ui::Response area = ui.allocate_exact_size({width, inner_height + 2.0F * kCardMargin});
  ui.painter().rect_filled(area.rect, kCardRadius, kit::current_palette(ui).card);
  // The bottom is practically unlimited, so the content is measured at its true height and not
  // held to the remembered one.
  const ui::Rect inner{{area.rect.min.x + kCardMargin, area.rect.min.y + kCardMargin},
                       {area.rect.max.x - kCardMargin, area.rect.min.y + kCardMargin + 1.0e6F}};
  ui::Ui content(ui.context(), ui.painter(), inner, ui::Layout::top_down(), ui.make_id(key));
  const ui::ProbeHolder holder(area.rect, key);
  body(content);
  // Rounding up keeps small shifts from asking for endless redraws: 100.2 and 100.7 are both
  // stored as 101.
  const float used = std::ceil(content.min_rect().height());
  if (std::abs(used - it->second) > 0.5F) {
    it->second = used;
    heights.changed = true;
  }
  if (gap) ui.add_space(kCardGap);
}

void setting_row(ui::Ui& ui, std::string_view label, std::optional<std::string_view> description,
                 const std::function<void(ui::Ui&)>& control) {
  const bool compact = kit::setting_row_compact(ui.available_width());
  ui.id_scope(label, [&](ui::Ui& scoped) {
    if (compact) {
      kit::setting_label_cell(scoped, true, label, ui::Sense::Hover);
      scoped.horizontal([&](ui::Ui& row) { control(row); }, kit::kControlHeight);
      if (description) kit::muted_label(scoped, *description);
    } else {
      scoped.scope(ui::Layout::left_to_right(ui::Align::Min), [&](ui::Ui& row) {
        row.set_spacing({kit::kSpaceL, row.spacing().y});
        kit::setting_label_cell(row, false, label, ui::Sense::Hover);
        row.scope(ui::Layout::top_down(), [&](ui::Ui& column) {
          column.horizontal([&](ui::Ui& line) { control(line); }, kit::kControlHeight);
          if (description) kit::muted_label(column, *description);
        });
      });
    }
  });
  ui.add_space(kit::kSpaceS);
}

}  // namespace tarlumen::app::screens::settings
