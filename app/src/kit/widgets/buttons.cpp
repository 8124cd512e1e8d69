// Icon glyphs and buttons.
#include "kit/widgets/buttons.hpp"

#include <cmath>
#include <utility>

#include "kit/metrics.hpp"
#include "kit/widgets/access.hpp"
#include "tarlumen/core/numeric.hpp"

namespace tarlumen::app::kit {

using theme::Family;
using theme::TextRole;

// Encodes icon code points as UTF-8 and builds the buttons from them. Each button first reserves
// its area, because the response supplies the rectangle and the hover and press state that the
// rest needs; then it registers for accessibility, paints fill, outline and content, and draws the
// focus ring on top. The size calculation and the painting of a labelled button use the same
// spacing numbers, so they have to change together. A code point of 0x110000 or more gives an
// empty string.
std::string glyph_text(theme::Icon icon) {
  const std::uint32_t cp = std::to_underlying(icon);
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: 0xE000 becomes EE 80 80.
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x110000) {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

namespace {

void centred_text(ui::Painter& painter, ui::Vec2 centre, Family family, float size, Colour colour, std::string_view text) {
  const ui::Vec2 s = painter.text_size(family, size, text);
  // The text is placed by its top left corner, so half the measured size is taken off the centre.
  painter.text({centre.x - s.x / 2.0F, centre.y - s.y / 2.0F}, family, size, colour, text);
}

void centred_text(ui::Painter& painter, ui::Vec2 centre, ui::Font font, Colour colour, std::string_view text) {
  centred_text(painter, centre, font.family, font.size, colour, text);
}

}  // namespace

ui::Response icon_glyph(ui::Ui& ui, theme::Icon cp, float size, Colour colour) {
  const ui::Response r = ui.allocate_exact_size({size, size});
  centred_text(ui.painter(), r.rect.center(), Family::Icons, size, colour, glyph_text(cp));
  return r;
}

Colour outlined_fill(const Palette& p, bool hovered, bool pressed) {
  // Pressed is tested first, since a pressed button is normally hovered as well and would
  // otherwise show the hover fill.
  if (pressed) return p.accent_soft;
  if (hovered) return p.raised;
  return {0, 0, 0, 0};
}

ui::Response icon_square_button(ui::Ui& ui, theme::Icon cp, std::string_view tooltip) {
  const Look lk = look(ui);
  // Glyph and tooltip together form the id, so buttons with the same icon stay distinct as long as
  // their tooltips differ.
  const ui::Response r = ui.allocate_exact_size({36.0F, 36.0F}, ui::Sense::Focus, glyph_text(cp) + std::string(tooltip));
  register_access({Role::Button, std::string(tooltip), ui.enabled(), std::nullopt, std::nullopt, std::string(tooltip), r.rect});
  ui::Painter& painter = ui.painter();
  painter.rect_filled(r.rect, 12.0F, outlined_fill(lk.palette, r.hovered, r.pressed));
  painter.rect_stroke(r.rect, 12.0F, lk.inactive_outline, ui::StrokeKind::Inside);
  centred_text(painter, r.rect.center(), Family::Icons, 18.0F, lk.palette.text, glyph_text(cp));
  if (shows_focus(ui, r)) paint_focus_ring(painter, r.rect, 12.0F, lk.selection_outline);
  hover_tooltip(ui, r, tooltip);
  return r;
}

ui::Vec2 icon_button_size(const IconButton& b, float label_width, float hint_width) {
  float content = label_width;
  // 26 px is the 18 px glyph and an 8 px gap; the 20 px for a hint are an 8 px gap and 12 px of
  // padding in the pill. A 60 px label with icon and a 20 px hint needs 126 px, and 158 px with
  // the side margins.
  if (b.icon) content += 26.0F;
  if (b.hint) content += hint_width + 20.0F;
  float width = content + 32.0F;
  if (!std::isnan(b.min_width)) width = std::max(width, b.min_width);
  // The small flag changes nothing on a secondary button, which has the control height either way.
  const float height = !b.secondary && !b.small ? 44.0F : kControlHeight;
  return {width, height};
}

Colour mix_towards(Colour from, Colour to, double t) {
  const auto ch = [t](std::uint8_t a, std::uint8_t b) {
    // Plain linear mix per channel: 100 towards 200 at t = 0.2 gives 120.
    return sat_round<std::uint8_t>(static_cast<double>(a) * (1.0 - t) + static_cast<double>(b) * t);
  };
  return {ch(from.r, to.r), ch(from.g, to.g), ch(from.b, to.b), 255};
}

Colour primary_fill(const Palette& p, bool hovered, bool pressed) {
  const double t = pressed ? 0.2 : (hovered ? 0.1 : 0.0);
  // Moves towards the content colour, so the fill shifts the same way relative to its label in
  // every theme.
  return mix_towards(p.accent_fill, p.on_accent, t);
}

ui::Vec2 icon_button_size(ui::Painter& painter, const IconButton& b) {
  // Measures with the same text roles as icon_button; a different role here would make the
  // reserved room disagree with the drawn button.
  const ui::Vec2 label = painter.text_size(TextRole::Button, b.label);
  const ui::Vec2 hint = b.hint ? painter.text_size(TextRole::Hint, *b.hint) : ui::Vec2{};
  return icon_button_size(b, label.x, hint.x);
}

ui::Response icon_button(ui::Ui& ui, const IconButton& b, std::string_view id) {
  const Look lk = look(ui);
  const Palette& p = lk.palette;
  ui::Painter& painter = ui.painter();
  const Colour content = b.secondary ? p.text : p.on_accent;
  const ui::Vec2 label = painter.text_size(TextRole::Button, b.label);
  const ui::Vec2 hint = b.hint ? painter.text_size(TextRole::Hint, *b.hint) : ui::Vec2{};
  const ui::Vec2 size = icon_button_size(b, label.x, hint.x);
  // An empty label gets "#button" as its kind, so the id is not an empty string. Unlabelled
  // buttons in one region still need explicit ids to differ.
  const ui::Response r = ui.allocate_exact_size(size, ui::Sense::Focus, widget_id(id, b.label, b.label.empty() ? "#button" : ""));
  register_access({Role::Button, std::string(b.label), ui.enabled(), std::nullopt, std::nullopt, {}, r.rect});

  if (b.secondary) {
    painter.rect_filled(r.rect, kControlRadius, outlined_fill(p, r.hovered, r.pressed));
    painter.rect_stroke(r.rect, kControlRadius, lk.inactive_outline, ui::StrokeKind::Inside);
  } else {
    painter.rect_filled(r.rect, kControlRadius, primary_fill(p, r.hovered, r.pressed));
  }
  // Must equal the content sum in icon_button_size, or the row would sit off centre or run past
  // the margins.
  const float content_width = label.x + (b.icon ? 26.0F : 0.0F) + (b.hint ? hint.x + 20.0F : 0.0F);
  const float cy = r.rect.center().y;
  // Centring shares out the extra room of a minimum width: 126 px of content starts 16 px from the
  // left edge of a 158 px button and 37 px from that of a 200 px one.
  float x = r.rect.center().x - content_width / 2.0F;
  if (b.icon) {
    centred_text(painter, {x + 9.0F, cy}, Family::Icons, 18.0F, content, glyph_text(*b.icon));
    x += 26.0F;
  }
  painter.text({x, cy - label.y / 2.0F}, TextRole::Button, content, b.label);
  if (b.hint) {
    x += label.x + 8.0F;
    // The pill is 22 px high around the middle line, and its 12 px of extra width leave 6 px on
    // each side of the hint.
    const ui::Rect pill{{x, cy - 11.0F}, {x + hint.x + 12.0F, cy + 11.0F}};
    painter.rect_stroke(pill, 6.0F, {1.0F, theme::scale_colour(content, 0.5F)}, ui::StrokeKind::Inside);
    centred_text(painter, pill.center(), TextRole::Hint, content, *b.hint);
  }
  if (shows_focus(ui, r)) paint_focus_ring(painter, r.rect, 12.0F, lk.selection_outline);
  return r;
}

}  // namespace tarlumen::app::kit
