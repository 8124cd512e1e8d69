// Colour palettes of the three themes by role, colour scaling and the title-bar colours.
// Plain values: widgets build a palette for the current theme each time they draw.
#pragma once

#include <cstdint>

#include "theme/choices.hpp"

namespace tarlumen::app::theme {

// 8 bits per channel, not premultiplied.
struct Colour {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;

  // An opaque colour from 0xRRGGBB.
  static constexpr Colour rgb(std::uint32_t hex) {
    return {static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
            static_cast<std::uint8_t>(hex), 255};
  }
  constexpr bool operator==(const Colour&) const = default;
};

// The 26 colour roles of a theme, in their fixed order.
struct Palette {
  Colour bg;            // window and panel background; title-bar caption
  Colour panel;         // panels
  Colour card;          // cards; note-lane background
  Colour raised;        // raised surfaces, popups, hover fills, notifications
  Colour accent2_soft;  // soft fill behind secondary-accent drawings
  Colour accent_soft;   // soft accent fill; text selection
  Colour input;         // text-field background
  Colour border_strong;
  Colour border;
  Colour text;          // main text; title-bar text
  Colour text_muted;
  Colour on_accent;     // text and glyphs on accent_fill
  Colour accent_fill;   // filled accent surfaces
  Colour accent;        // accent strokes and text, links, text cursor
  Colour accent2;
  Colour warning;
  Colour success;
  Colour off_pitch;
  Colour error;
  Colour note;
  Colour gold;
  Colour disabled;
  Colour voice;
  Colour track;
  Colour key_white;
  Colour key_black;

  static Palette for_theme(Theme theme);

  // Only the high-contrast palette has bg equal to input; widgets then add their outlines.
  constexpr bool high_contrast() const { return bg == input; }
  constexpr bool operator==(const Palette&) const = default;
};

// Every channel, alpha included, becomes trunc(c * f + 0.5), limited to 0..255. A colour
// "at N %" is scale_colour(c, N / 100): the same colour faded towards transparent.
Colour scale_colour(Colour colour, float f);

// A colour as the window system's 0x00BBGGRR value.
constexpr std::uint32_t bgr_value(Colour c) {
  return static_cast<std::uint32_t>(c.r) | (static_cast<std::uint32_t>(c.g) << 8) |
         (static_cast<std::uint32_t>(c.b) << 16);
}

// Title-bar caption (Palette.bg) and caption text (Palette.text) of a theme, as 0x00BBGGRR.
struct TitleBarColours {
  std::uint32_t caption;
  std::uint32_t text;
  constexpr bool operator==(const TitleBarColours&) const = default;
};
TitleBarColours title_bar_colours(Theme theme);

}  // namespace tarlumen::app::theme
