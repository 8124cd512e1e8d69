// Icon glyphs and the two buttons of the kit: the 36 x 36 icon-only square button with a
// tooltip, and the labelled button (primary: accent fill; secondary: outlined) with an
// optional leading icon and keyboard-hint pill.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kit/widget_support.hpp"
#include "theme/icons.hpp"

namespace tarlumen::app::kit {

// The glyph of an icon of the icon font, as UTF-8.
std::string glyph_text(theme::Icon icon);

ui::Response icon_glyph(ui::Ui& ui, theme::Icon icon, float size, Colour colour);
ui::Response icon_square_button(ui::Ui& ui, theme::Icon icon, std::string_view tooltip);

struct IconButton {
  std::optional<std::string_view> hint;  // keyboard hint in a pill right of the label
  std::string_view label;
  float min_width = 0.0F;  // NaN is ignored
  std::optional<theme::Icon> icon;
  bool secondary = false;
  bool small = false;  // primary only: 36 px high instead of 44
};

// Width and height of a button from its measured label and hint widths.
ui::Vec2 icon_button_size(const IconButton& button, float label_width, float hint_width);
// The size `icon_button` will take, measured with the painter (to keep room for it in a row).
ui::Vec2 icon_button_size(ui::Painter& painter, const IconButton& button);

// Each colour channel mixed from `from` towards `to` by t, rounded and clamped; alpha opaque.
Colour mix_towards(Colour from, Colour to, double t);
// The fill of a primary button: 0 % at rest, 10 % hovered, 20 % pressed towards on_accent.
Colour primary_fill(const Palette& palette, bool hovered, bool pressed);
// The fill of a square or secondary button: accent_soft pressed, raised hovered, else transparent.
Colour outlined_fill(const Palette& palette, bool hovered, bool pressed);

// `id` tells apart buttons whose labels repeat in one region (a list row's key); else the label is the id.
ui::Response icon_button(ui::Ui& ui, const IconButton& button, std::string_view id = {});

}  // namespace tarlumen::app::kit
