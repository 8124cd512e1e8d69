// Every family and size the interface draws text in, and every icon it draws: the font atlas
// bakes all of them before the first frame, so that no screen, state or language needs a size
// or a glyph that is not there yet.
#pragma once

#include <cstdint>
#include <span>

#include "theme/icons.hpp"
#include "theme/style.hpp"

namespace tarlumen::app::theme {

// Which glyphs a size is baked with: the interface's text (Latin, Latin-1, Cyrillic and the
// symbols of its texts); figures (printable ASCII and a few signs) for the large numbers, grades
// and note names; or the note readout's own (note names, octaves, the dash), baked once at the
// largest readout size and drawn scaled for every readout size from `kDisplayFrom` px up.
enum class Glyphs : std::uint8_t { Text, Figures, Display };

// Text of this size or larger (px at interface scale 1) in a family with a display size is drawn
// from that display size.
inline constexpr float kDisplayFrom = 56.0F;

struct FontSize {
  Family family;
  float size;  // px at interface scale 1
  Glyphs glyphs = Glyphs::Text;
};

std::span<const FontSize> interface_font_sizes();

// The icons the interface draws, in the order the atlas bakes them.
std::span<const Icon> interface_icons();

}  // namespace tarlumen::app::theme
