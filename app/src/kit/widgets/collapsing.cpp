/*
 * Draws a full-width clickable row and returns whether the content under it should be drawn. The
 * flag lives in the toolkit context, so two headers must not share an id there, and changing an id
 * loses its state.
 */
#include "kit/widgets/collapsing.hpp"

#include <string>

#include "kit/metrics.hpp"
#include "kit/widgets/access.hpp"
#include "kit/widgets/buttons.hpp"
#include "ui/context.hpp"

namespace tarlumen::app::kit {
namespace {

constexpr float kRowHeight = kControlHeight;

struct HeaderOpen {
  bool open = false;
};

}  // namespace

bool collapsing_header(ui::Ui& ui, std::string_view id, std::string_view title) {
  const Look lk = look(ui);
  ui::Painter& painter = ui.painter();
  ui::Response r = ui.allocate_exact_size({ui.available_width(), kRowHeight}, ui::Sense::Focus, id);
  // A pointer to the stored flag, so that the flip below lasts into later frames. Without a
  // context there is nothing to store it in, and the header stays closed.
  HeaderOpen* state = ui.context() != nullptr ? &ui.context()->widget_state<HeaderOpen>(ui.make_id(id)) : nullptr;
  if (r.clicked && state != nullptr) {
    state->open = !state->open;
    r.mark_changed();
  }
  // Read after the flip, so the chevron, the registered state and the result all change in the
  // frame of the click.
  const bool open = state != nullptr && state->open;
  if (r.hovered) painter.rect_filled(r.rect, 8.0F, lk.palette.raised);
  const std::string glyph = glyph_text(open ? theme::Icon::chevron_down : theme::Icon::chevron_right);
  const float cy = r.rect.center().y;
  const ui::Vec2 gs = painter.text_size(theme::Family::Icons, 16.0F, glyph);
  painter.text({r.rect.min.x + 6.0F, cy - gs.y / 2.0F}, theme::Family::Icons, 16.0F, lk.palette.text, glyph);
  const ui::Vec2 ts = painter.text_size(theme::TextRole::BodyMedium, title);
  // A fixed offset keeps the title still when the chevron glyph changes.
  painter.text({r.rect.min.x + 30.0F, cy - ts.y / 2.0F}, theme::TextRole::BodyMedium, lk.palette.text, title);
  register_access({Role::Button, std::string(title), ui.enabled(), open, std::nullopt, {}, r.rect, r.changed});
  if (shows_focus(ui, r)) paint_focus_ring(painter, r.rect, 8.0F, lk.selection_outline);
  return open;
}

}  // namespace tarlumen::app::kit
