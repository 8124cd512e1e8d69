// The palette table: one column per theme (dark, light, high contrast).
#include "theme/palette.hpp"

#include <array>

#include "tarlumen/core/numeric.hpp"

namespace tarlumen::app::theme {

namespace {

constexpr Colour c(std::uint32_t hex) { return Colour::rgb(hex); }

// Rows follow the numbers of `Theme`, and values fill the fields of `Palette` by position, so
// reordering either side silently recolours the interface. In Dark and Light the first value
// (`bg`) must differ from the seventh (`input`), or `high_contrast()` would report true for them.
constexpr std::array<Palette, 3> kPalettes{{
    // Dark
    {c(0x191a1e), c(0x232429), c(0x232429), c(0x303136), c(0x2c2834), c(0x3f4635), c(0x1e1f24),
     c(0x46474b), c(0x323338), c(0xf6f6f6), c(0xa2a2a4), c(0x191a1e), c(0xd3fa71), c(0xd3fa71),
     c(0xdca6f5), c(0xfaab3f), c(0xd3fa71), c(0xfaab3f), c(0xf97676), c(0xdca6f5), c(0xf0c543),
     c(0x717274), c(0xd3fa71), c(0x292a2e), c(0xf6f6f6), c(0x111215)},
    // Light
    {c(0xf6f6f6), c(0xececee), c(0xffffff), c(0xffffff), c(0xf3e9f9), c(0xe6f5b8), c(0xffffff),
     c(0xc9cace), c(0xdedee2), c(0x191a1e), c(0x616369), c(0x191a1e), c(0xd3fa71), c(0x566e00),
     c(0x903ab2), c(0xa75c00), c(0x566e00), c(0xa75c00), c(0xbe222a), c(0x903ab2), c(0x9b7300),
     c(0x7e848b), c(0x566e00), c(0xe4e4e8), c(0xffffff), c(0x191a1e)},
    // High contrast
    {c(0x000000), c(0x000000), c(0x000000), c(0x1c1c1c), c(0x000000), c(0x004896), c(0x000000),
     c(0xffffff), c(0x606060), c(0xffffff), c(0xd0d0d0), c(0x000000), c(0xffc800), c(0xffc800),
     c(0x00dcff), c(0xffc800), c(0xffffff), c(0xffc800), c(0xff00ff), c(0x00dcff), c(0xffff00),
     c(0x969696), c(0xffffff), c(0x606060), c(0xffffff), c(0x000000)},
}};

}  // namespace

Palette Palette::for_theme(Theme theme) {
  const auto index = static_cast<std::size_t>(theme);
  // A number outside the enum, such as 3, gets the dark palette instead of reading past the table.
  return index < kPalettes.size() ? kPalettes[index] : kPalettes[0];
}

Colour scale_colour(Colour colour, float f) {
  // Adding 0.5 before the cut rounds to nearest: 255 at 0.5 gives 127.5 + 0.5 = 128.
  auto scale = [f](std::uint8_t v) { return sat_cast<std::uint8_t>(static_cast<float>(v) * f + 0.5F); };
  return {scale(colour.r), scale(colour.g), scale(colour.b), scale(colour.a)};
}

TitleBarColours title_bar_colours(Theme theme) {
  // Taken from the palette, so the title bar follows any change to `bg` or `text`.
  const Palette p = Palette::for_theme(theme);
  return {bgr_value(p.bg), bgr_value(p.text)};
}

}  // namespace tarlumen::app::theme
