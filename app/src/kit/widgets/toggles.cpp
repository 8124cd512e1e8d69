// Switch, play button, dots, list rows and legend entries.
#include "kit/widgets/toggles.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "kit/metrics.hpp"
#include "kit/widgets/access.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/labels.hpp"

namespace tarlumen::app::kit {

using theme::Family;
using theme::TextRole;

void paint_toggle_switch(ui::Painter& painter, ui::Rect r, bool on, bool focused, const Look& lk) {
  const Palette& p = lk.palette;
  const float h = r.height();
  const float radius = std::round(h / 2.0F);
  painter.rect_filled(r, radius, on ? p.accent_fill : p.input);
  if (!on) painter.rect_stroke(r, radius, lk.inactive_outline, ui::StrokeKind::Inside);
  // The knob's centre sits half a height from the end it rests at: in a 44 x 24 switch at x 12
  // when off and 32 when on, with radius 9 leaving a 3-px margin.
  const float cx = on ? r.max.x - h / 2.0F : r.min.x + h / 2.0F;
  painter.circle_filled({cx, r.center().y}, h / 2.0F - 3.0F, on ? p.on_accent : p.text_muted);
  if (focused) paint_focus_ring(painter, r, h / 2.0F, lk.selection_outline);
}

ui::Response toggle_switch(ui::Ui& ui, bool& on, std::string_view label, std::string_view id) {
  ui::Response r = ui.allocate_exact_size({44.0F, 24.0F}, ui::Sense::Focus, widget_id(id, label, "#switch"));
  // The flip comes before the access record and the painting, so both carry the new state.
  if (r.clicked) {
    on = !on;
    r.mark_changed();
  }
  register_access({Role::Switch, std::string(label), ui.enabled(), on, std::nullopt, {}, r.rect, r.changed});
  paint_toggle_switch(ui.painter(), r.rect, on, shows_focus(ui, r), look(ui));
  return r;
}

void paint_play_circle(ui::Painter& painter, ui::Rect rect, bool on, bool hovered, Stroke outline, const Palette& p) {
  const ui::Vec2 c = rect.center();
  const float big = std::min(rect.width(), rect.height()) / 2.0F;
  Colour glyph = p.text;
  if (on) {
    painter.circle_filled(c, big, p.accent_fill);
    glyph = p.on_accent;
  } else {
    // The stroke straddles its circle, so half its width comes off the radius to keep the outer
    // edge at `big`, level with the disc of the on state.
    const float rr = big - outline.width / 2.0F;
    if (hovered) painter.circle_filled(c, rr, p.raised);
    painter.circle_stroke(c, rr, outline, ui::StrokeKind::Middle);
  }
  const std::string g = glyph_text(theme::Icon::play);
  const float size = 0.9F * big;
  const ui::Vec2 s = painter.text_size(Family::Icons, size, g);
  // The measured glyph box is centred, then moved right by 6% of the radius: 1.08 px for a 36-px
  // button.
  painter.text({c.x + 0.06F * big - s.x / 2.0F, c.y - s.y / 2.0F}, Family::Icons, size, glyph, g);
}

ui::Response play_button(ui::Ui& ui, std::string_view tooltip, bool on) {
  const Look lk = look(ui);
  const ui::Response r = ui.allocate_exact_size({36.0F, 36.0F}, ui::Sense::Focus, std::string(tooltip) + "#play");
  register_access({Role::Button, std::string(tooltip), ui.enabled(), std::nullopt, std::nullopt, std::string(tooltip), r.rect});
  paint_play_circle(ui.painter(), r.rect, on, r.hovered, lk.inactive_outline, lk.palette);
  if (shows_focus(ui, r)) paint_focus_ring(ui.painter(), r.rect, 18.0F, lk.selection_outline);
  hover_tooltip(ui, r, tooltip);
  return r;
}

// A 20-px height gives 3.2; the limits take over below 12.5 and above 31.25.
float difficulty_dot_radius(float height) { return std::clamp(0.16F * height, 2.0F, 5.0F); }

// The dots take 10r + 12 px from the left edge, 44 px at a height of 20, whatever the rectangle's
// width. A count above 5 fills all five.
void difficulty_dots(ui::Painter& painter, ui::Rect rect, std::uint8_t filled, const Palette& p) {
  const float r = difficulty_dot_radius(rect.height());
  const float step = 2.0F * r + 3.0F;
  const float cy = rect.center().y;
  for (int k = 0; k < 5; ++k) {
    const ui::Vec2 c{rect.min.x + r + static_cast<float>(k) * step, cy};
    if (k < filled) {
      painter.circle_filled(c, r, p.accent2);
    } else {
      // Half a pixel off the radius keeps the 1-px ring's outer edge level with a filled dot.
      painter.circle_stroke(c, r - 0.5F, {1.0F, p.text_muted}, ui::StrokeKind::Middle);
    }
  }
}

// Selection wins: a selected row returns before the hover fill and the separator are considered.
void paint_list_row(ui::Painter& painter, ui::Rect r, bool selected, bool hovered, const Palette& p, bool separator) {
  if (selected) {
    painter.rect_filled(r, kControlRadius, p.accent_soft);
    // The accent bar stops 12 px short of top and bottom: 32 px in a 56-px row, and zero height at
    // 24 px or less.
    const float top = r.min.y + 12.0F;
    painter.rect_filled({{r.min.x, top}, {r.min.x + 3.0F, top + std::max(r.height() - 24.0F, 0.0F)}}, 2.0F, p.accent);
    return;
  }
  if (hovered) painter.rect_filled(r, kControlRadius, p.raised);
  if (separator) painter.line({r.min.x + 12.0F, r.max.y}, {r.max.x - 12.0F, r.max.y}, {1.0F, p.border});
}

// Swatch, label and value are placed in call order, so the order of these calls is the entry's
// layout.
void legend_row(ui::Ui& ui, Colour swatch, std::string_view label, std::string_view value) {
  const Palette p = look(ui).palette;
  const ui::Response r = ui.allocate_exact_size({28.0F, 6.0F});
  ui.painter().rect_filled(r.rect, 3.0F, swatch);
  place_label(ui, {std::string(label), TextRole::Strong, p.text});
  place_label(ui, {std::string(value), TextRole::Body, p.text});
}

}  // namespace tarlumen::app::kit
