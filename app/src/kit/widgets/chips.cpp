// Chips, tags, cell texts, icon labels, badges, empty states and section headers.
#include "kit/widgets/chips.hpp"

#include <imgui.h>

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

// Paints a filled pill with its text and returns the pill's rect; nothing is reserved in a layout,
// so the caller finds the room. `x` is the left edge but `y` is the vertical centre. The width is
// the text plus 24 px, and the height is the text plus 8 px but at least 24 px: a text of 40 by 18
// px gives a pill of 64 by 26 px.
ui::Rect chip_text(ui::Painter& painter, float x, float y, std::string_view text, theme::Font font, ChipStyle style,
                   const Palette& p) {
  const Colour fill = style == ChipStyle::Strong ? p.accent_fill : p.accent_soft;
  const Colour ink = style == ChipStyle::Strong ? p.on_accent : p.text;
  const ui::Vec2 s = painter.text_size(font, text);
  const float h = std::max(s.y + 8.0F, 24.0F);
  const ui::Rect pill{{x, y - h / 2.0F}, {x + s.x + 24.0F, y + h / 2.0F}};
  // A radius of half the height turns the short sides into half circles.
  painter.rect_filled(pill, std::clamp(h / 2.0F, 0.0F, 255.0F), fill);
  painter.text({pill.center().x - s.x / 2.0F, y - s.y / 2.0F}, font, ink, text);
  return pill;
}

// Reserves the chip's place in the layout, then lets `chip_text` paint into it from the left edge
// and the vertical centre. The 24 px of side padding is written in both functions, so a change to
// one needs the same change in the other, or the pill no longer fills the reserved width.
ui::Response chip(ui::Ui& ui, std::string_view text, ChipStyle style) {
  const ui::Vec2 s = ui.painter().text_size(TextRole::Chip, text);
  const ui::Response r = ui.allocate_exact_size({s.x + 24.0F, 24.0F});
  register_access({Role::Label, std::string(text), true, std::nullopt, std::nullopt, {}, r.rect});
  chip_text(ui.painter(), r.rect.min.x, r.rect.center().y, text, TextRole::Chip, style, look(ui).palette);
  return r;
}

// Works like `chip_text`, with `x` as the left edge and `y` as the centre line, but with an
// outline and a fixed height of 22 px. The width never falls below that height: a text 6 px wide
// would need 18 px and gets 22 px, a square.
ui::Rect tag_text(ui::Painter& painter, float x, float y, std::string_view text, const Palette& p) {
  const ui::Vec2 s = painter.text_size(TextRole::Hint, text);
  const ui::Rect pill{{x, y - 11.0F}, {x + std::max(s.x + 12.0F, 22.0F), y + 11.0F}};
  painter.rect_stroke(pill, 6.0F, {1.0F, p.border_strong}, ui::StrokeKind::Inside);
  painter.text({pill.center().x - s.x / 2.0F, y - s.y / 2.0F}, TextRole::Hint, p.text_muted, text);
  return pill;
}

ui::Response tag(ui::Ui& ui, std::string_view text) {
  const ui::Vec2 s = ui.painter().text_size(TextRole::Hint, text);
  // The same size rule as in `tag_text`; keep the two equal so that the outline covers the
  // reserved rect.
  const ui::Response r = ui.allocate_exact_size({std::max(s.x + 12.0F, 22.0F), 22.0F});
  tag_text(ui.painter(), r.rect.min.x, r.rect.center().y, text, look(ui).palette);
  return r;
}

// Only the width of `cell` and its left edge are used; the vertical position comes from `y`, the
// centre line of the text. A cell with a negative width counts as zero wide.
void elided_text(ui::Painter& painter, ui::Rect cell, float y, std::string_view text, theme::Font font, Colour colour) {
  const std::string shown = truncate_to_width(painter, font, text, std::max(cell.width(), 0.0F));
  const ui::Vec2 s = painter.text_size(font, shown);
  painter.text({cell.min.x, y - s.y / 2.0F}, font, colour, shown);
}

void icon_label(ui::Ui& ui, theme::Icon glyph, std::string_view text, Colour glyph_colour) {
  // The new region follows the reading direction of the one around it: in a right-to-left region
  // the glyph is placed first at the right and the text goes to its left.
  const ui::Layout lay = ui.layout().direction == ui::Direction::RightToLeft ? ui::Layout::right_to_left(ui::Align::Min)
                                                                              : ui::Layout::left_to_right(ui::Align::Min);
  ui.scope(lay, [&](ui::Ui& row) {
    // Only the horizontal gap is replaced; the vertical one is carried over from the region.
    row.set_spacing({kSpaceS, row.spacing().y});
    icon_glyph(row, glyph, 18.0F, glyph_colour);
    // The text wraps in the width left beside the glyph and takes the glyph's colour.
    place_label(row, {std::string(text), TextRole::Body, glyph_colour}, Overflow::Wrap);
  });
}

// Paints a 44 px square with a centred glyph, then stacks the caption over the value in a column
// beside it. Both texts go through `place_label` with its default overflow, so they wrap in that
// top-down column.
void badge_row(ui::Ui& ui, theme::Icon glyph, std::string_view caption, std::string_view value) {
  const Palette p = look(ui).palette;
  ui.horizontal([&](ui::Ui& row) {
    row.set_spacing({kSpaceM, row.spacing().y});
    const ui::Response badge = row.allocate_exact_size({44.0F, 44.0F});
    row.painter().rect_filled(badge.rect, 12.0F, p.raised);
    const std::string g = glyph_text(glyph);
    const ui::Vec2 gs = row.painter().text_size(Family::Icons, 22.0F, g);
    // Text is placed by its top-left corner, so half the glyph's size is taken from the centre: a
    // glyph of 22 by 22 px starts 11 px inside the square.
    row.painter().text(badge.rect.center() - gs * 0.5F, Family::Icons, 22.0F, p.accent, g);
    row.scope(ui::Layout::top_down(), [&](ui::Ui& col) {
      col.set_spacing({col.spacing().x, kSpaceXs});
      place_label(col, {std::string(caption), TextRole::Body, p.text_muted});
      place_label(col, {std::string(value), TextRole::Heading, p.text});
    });
  });
}

bool empty_state(ui::Ui& ui, theme::Icon glyph, std::string_view message, std::optional<std::string_view> action) {
  const Palette p = look(ui).palette;
  bool clicked = false;
  ui.scope(ui::Layout::top_down(ui::Align::Center), [&](ui::Ui& col) {
    // Taken before anything is placed, so the share is of the region's whole free height: 500 px
    // free gives 140 px above the glyph.
    col.add_space(0.28F * col.available_size().y);
    icon_glyph(col, glyph, 40.0F, p.text_muted);
    col.add_space(kSpaceS);
    place_label(col, {std::string(message), TextRole::Body, p.text_muted}, Overflow::Wrap);
    // Without an action there is no button, and the result stays false.
    if (action) {
      col.add_space(kSpaceM);
      clicked = icon_button(col, {std::nullopt, *action, 0.0F, std::nullopt, true, false}).clicked;
    }
  });
  return clicked;
}

ui::Response link(ui::Ui& ui, std::string_view text) {
  const Look lk = look(ui);
  ui::Painter& painter = ui.painter();
  const ui::Vec2 s = painter.text_size(TextRole::Body, text);
  // The id is built from the text, so a link whose text changes between frames also changes its
  // id.
  const ui::Response r = ui.allocate_exact_size(s, ui::Sense::Focus, std::string(text) + "#link");
  register_access({Role::Link, std::string(text), ui.enabled(), std::nullopt, std::nullopt, {}, r.rect});
  painter.text(r.rect.min, TextRole::Body, lk.palette.accent, text);
  if (r.hovered || shows_focus(ui, r)) {
    // One pixel above the bottom edge, so the underline stays inside the reserved rect.
    const float y = r.rect.max.y - 1.0F;
    painter.line({r.rect.min.x, y}, {r.rect.max.x, y}, {1.0F, lk.palette.accent});
  }
  // `SetMouseCursor` needs a current ImGui context; the test lets the link be drawn without one.
  if (r.hovered && ImGui::GetCurrentContext() != nullptr) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return r;
}

// The region runs from right to left, so the link is placed first and takes the right end. The
// title then gets the width that is left, in a nested left-to-right region that starts it at the
// left. Placing the title first would put it at the right end instead.
bool section_header_link(ui::Ui& ui, std::string_view title, std::optional<std::string_view> link_text) {
  const Palette p = look(ui).palette;
  bool clicked = false;
  ui.horizontal([&](ui::Ui& row) {
    row.scope(ui::Layout::right_to_left(ui::Align::Center), [&](ui::Ui& rtl) {
      if (link_text) clicked = link(rtl, *link_text).clicked;
      rtl.scope(ui::Layout::left_to_right(ui::Align::Center), [&](ui::Ui& left) {
        place_label(left, {std::string(title), TextRole::Heading, p.text});
      });
    });
  });
  ui.add_space(kSpaceS);
  return clicked;
}

}  // namespace tarlumen::app::kit

