// Piano keyboards: a horizontal keyboard over a range of notes, the pre-start range picture
// (song bar above, voice bar below), the range test's keyboard with its marker, and the
// vertical keys beside a pitch lane.
#pragma once

#include <cstdint>
#include <optional>

#include "theme/palette.hpp"
#include "ui/painter.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::kit {

// 7 * floor(n / 12) + W[n mod 12]; a black key gets the index of the white key to its right.
std::int32_t white_index(std::int32_t n);

struct KeyboardLayout {
  float x0 = 0.0F;         // left edge of the first white key
  float key_width = 0.0F;  // width of one white key
  std::int32_t first_white = 0;
  std::int32_t white_count = 1;  // at least 1

  // lo..hi over [left, left + width], widened to whole white keys at black ends.
  static KeyboardLayout of_range(std::int32_t lo, std::int32_t hi, float left, float width);

  float key_left(std::int32_t n) const;
  float key_right(std::int32_t n) const;
  float key_centre(std::int32_t n) const;
  constexpr bool operator==(const KeyboardLayout&) const = default;
};

// The span the range picture shows: the song range (and the voice range) with two semitones of
// margin, widened to 59 semitones around it when narrower.
struct KeySpan {
  std::int32_t lo = 0;
  std::int32_t hi = 0;
  constexpr bool operator==(const KeySpan&) const = default;
};
struct VoiceRange {
  std::uint8_t low = 0;
  std::uint8_t high = 0;
};
KeySpan comparison_span(std::uint8_t song_low, std::uint8_t song_high, const std::optional<VoiceRange>& voice);

void paint_keyboard(ui::Painter& painter, ui::Rect rect, const KeyboardLayout& layout, std::int32_t lo, std::int32_t hi,
                    const theme::Palette& palette);

// A 92-px row: song bar, keys, voice bar.
void range_comparison_keys(ui::Ui& ui, std::uint8_t song_low, std::uint8_t song_high,
                           const std::optional<VoiceRange>& voice, const theme::Palette& palette);

// A row of keyboard height + 32 px: marker above the sung key, keys, captured bar below.
void range_capture_keys(ui::Ui& ui, std::int32_t lo, std::int32_t hi, const std::optional<VoiceRange>& captured,
                        std::optional<std::int32_t> current, float keyboard_height, const theme::Palette& palette);

// A vertical keyboard whose bottom edge is `lowest` and top edge `highest`, one band per semitone.
void paint_piano_keys(ui::Painter& painter, ui::Rect rect, float lowest, float highest, const theme::Palette& palette);

}  // namespace tarlumen::app::kit
