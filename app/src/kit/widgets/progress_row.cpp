// Song progress row.
#include "kit/widgets/progress_row.hpp"

#include <algorithm>
#include <cmath>

#include "kit/current_palette.hpp"
#include "kit/format.hpp"
#include "kit/widgets/access.hpp"
#include "kit/widgets/meters.hpp"
#include "tarlumen/core/numeric.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::kit {

SongProgress SongProgress::of(double elapsed, double total) {
  SongProgress p;
  p.total = std::isfinite(total) ? std::max(total, 0.0) : 0.0;
  // Needs p.total already clamped, as it is the upper bound here: elapsed 75 of 60 becomes 60,
  // with fraction 1. Non-finite input must be caught first, since NaN would pass through min and
  // max unpredictably.
  p.elapsed = std::isfinite(elapsed) ? std::min(p.total, std::max(elapsed, 0.0)) : 0.0;
  // A zero total gives an empty bar instead of a division by zero.
  p.fraction = p.total > 0.0 ? static_cast<float>(std::clamp(p.elapsed / p.total, 0.0, 1.0)) : 0.0F;
  return p;
}

ui::Response song_progress_row(ui::Ui& ui, double elapsed, double total, std::string_view label) {
  const ui::Response row = ui.allocate_exact_size({ui.available_width(), 28.0F});
  const ui::Rect& r = row.rect;
  const SongProgress p = SongProgress::of(elapsed, total);
  // Registered before the visibility test, so a row scrolled out of view is still announced with
  // its progress.
  register_access({Role::ProgressIndicator, std::string(label), ui.enabled(), std::nullopt, p.fraction, {}, r});
  if (!rect_visible(ui, r)) return row;
  ui::Painter& painter = ui.painter();
  const float cy = r.center().y;
  const std::string left = duration_text(p.elapsed);
  const std::string right = duration_text(p.total);
  const ui::Vec2 ls = painter.text_size(ui::TextRole::Meta, left);
  const ui::Vec2 rs = painter.text_size(ui::TextRole::Meta, right);
  const theme::Palette palette = current_palette(ui);
  painter.text({r.min.x, cy - ls.y / 2.0F}, ui::TextRole::Meta, palette.text, left);
  painter.text({r.max.x - rs.x, cy - rs.y / 2.0F}, ui::TextRole::Meta, palette.text, right);
  // Keeps 52 px at both ends for the times. A 300 px row gets a 196 px bar; at 104 px or less only
  // the times are drawn.
  if (r.max.x - 52.0F > r.min.x + 52.0F) {
    paint_progress_bar(painter, {{r.min.x + 52.0F, cy - 3.0F}, {r.max.x - 52.0F, cy + 3.0F}}, p.fraction, true, palette);
  }
  return row;
}

}  // namespace tarlumen::app::kit
