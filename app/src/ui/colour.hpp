// Colours of the painting layer are premultiplied (faded colours keep their hue at lower
// alpha, as scale_colour makes them); the renderer blends straight alpha, so each colour is
// converted once, where it leaves the painter.
#pragma once

#include <cstdint>

#include "theme/palette.hpp"

namespace tarlumen::app::ui {

using theme::Colour;

// The straight-alpha colour a premultiplied one stands for: each colour channel divided by
// alpha (rounded, at most 255); fully transparent gives transparent black.
Colour to_straight(Colour premultiplied);

// Packs a straight colour as the renderer's 32-bit value: red in the lowest byte.
constexpr std::uint32_t pack_rgba(Colour c) {
  return static_cast<std::uint32_t>(c.r) | (static_cast<std::uint32_t>(c.g) << 8) |
         (static_cast<std::uint32_t>(c.b) << 16) | (static_cast<std::uint32_t>(c.a) << 24);
}

}  // namespace tarlumen::app::ui
