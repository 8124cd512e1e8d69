// Keyboard layout and painting.
#include "kit/paint/keyboard.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "kit/paint/lane.hpp"
#include "tarlumen/core/numeric.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::kit {

namespace {
// Turns semitone numbers into key positions and paints keyboards with them, either lying flat with
// markers for vocal ranges or standing upright beside a pitch axis. The flat ones build a
// KeyboardLayout from a range first, then use that same layout for both keys and markers, which is
// what keeps the bars and the dot lined up with the keys. The layout counts white keys only and
// hangs black keys on the borders between them. The upright one skips the layout and gives each
// semitone the same height.
constexpr std::array<std::int32_t, 12> kWhiteOfClass{0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};

// Plain division truncates towards zero and would put -1 in octave 0; this gives -1 for -1 to -12
// and -2 for -13. Adding 1 before negating keeps the lowest int32 value from overflowing.
std::int32_t floor_div12(std::int32_t n) { return n >= 0 ? n / 12 : -((-(n + 1)) / 12) - 1; }
}  // namespace

// Counts white keys from note 0, seven to an octave. A black key gets the index of the white key
// to its right, which key_left and key_right rely on: 60 gives 35, while 61 and 62 both give 36.
std::int32_t white_index(std::int32_t n) {
  return 7 * floor_div12(n) + kWhiteOfClass[static_cast<std::size_t>(pitch_class(n))];
}

// A black key at either end is widened to its white neighbour so that it is not cut in half: 61 to
// 70 becomes 60 to 71, seven white keys, each 100 px wide in a width of 700. The lower bound of 1
// prevents a division by zero if hi lies below lo.
KeyboardLayout KeyboardLayout::of_range(std::int32_t lo, std::int32_t hi, float left, float width) {
  const std::int32_t lo_white = is_black_key(lo) ? lo - 1 : lo;
  const std::int32_t hi_white = is_black_key(hi) ? hi + 1 : hi;
  KeyboardLayout layout;
  layout.first_white = white_index(lo_white);
  layout.white_count = std::max(white_index(hi_white) - layout.first_white + 1, 1);
  layout.key_width = width / static_cast<float>(layout.white_count);
  layout.x0 = left;
  return layout;
}

// For a black key, x is the border between its two white neighbours, and the key reaches 0.29 of a
// white key to each side. With 100 px keys starting at 60, key 61 spans 71 to 129.
float KeyboardLayout::key_left(std::int32_t n) const {
  const float x = x0 + static_cast<float>(white_index(n) - first_white) * key_width;
  return is_black_key(n) ? x - 0.29F * key_width : x;
}

float KeyboardLayout::key_right(std::int32_t n) const {
  const float x = x0 + static_cast<float>(white_index(n) - first_white) * key_width;
  return is_black_key(n) ? x + 0.29F * key_width : x + key_width;
}

float KeyboardLayout::key_centre(std::int32_t n) const { return (key_left(n) + key_right(n)) / 2.0F; }

// Covers the song and, if given, the voice, with two semitones of margin at each end. A narrow
// result is widened to exactly 60 keys about its middle: 60 to 72 becomes 58 to 74, then 37 to 96.
// The low end can drop below 0, which the floor division in white_index allows for.
KeySpan comparison_span(std::uint8_t song_low, std::uint8_t song_high, const std::optional<VoiceRange>& voice) {
  std::int32_t lo = song_low;
  std::int32_t hi = song_high;
  if (voice) {
    lo = std::min<std::int32_t>(lo, voice->low);
    hi = std::max<std::int32_t>(hi, voice->high);
  }
  lo -= 2;
  hi += 2;
  if (hi - lo <= 58) {
    const std::int32_t d = (59 - (hi - lo)) / 2;  // non-negative here, so truncation is floor
    lo -= d;
    hi = lo + 59;
  }
  return {lo, hi};
}

// Expects the layout built from the same lo and hi. The white keys are one filled rectangle with
// separators, so the black keys have to come afterwards to cover the upper part of those lines.
void paint_keyboard(ui::Painter& painter, ui::Rect rect, const KeyboardLayout& layout, std::int32_t lo, std::int32_t hi,
                    const theme::Palette& palette) {
  painter.rect_filled(rect, 4.0F, palette.key_white);
  const theme::Colour separator = theme::scale_colour(palette.key_black, 0.45F);
  for (std::int32_t i = 1; i < layout.white_count; ++i) {
    const float x = layout.x0 + static_cast<float>(i) * layout.key_width;
    painter.line({x, rect.min.y}, {x, rect.max.y}, {1.0F, separator});
  }
  const float black_bottom = rect.min.y + 0.6F * rect.height();
  // The 64-bit counter lets the loop end even when hi is the largest int32 value.
  for (std::int64_t n64 = lo; n64 <= hi; ++n64) {
    const auto n = static_cast<std::int32_t>(n64);
    if (!is_black_key(n)) continue;
    painter.rect_filled({{layout.key_left(n), rect.min.y}, {layout.key_right(n), black_bottom}}, 2.0F, palette.key_black,
                        ui::corners::kBottom);
  }
  painter.rect_stroke(rect, 4.0F, {1.0F, palette.border_strong}, ui::StrokeKind::Inside);
}

// The 92 px row holds the song bar in the top 8 px, the keys from 16 to 76 and the voice bar in
// the bottom 8 px, leaving 8 px between each bar and the keys.
void range_comparison_keys(ui::Ui& ui, std::uint8_t song_low, std::uint8_t song_high,
                           const std::optional<VoiceRange>& voice, const theme::Palette& palette) {
  const ui::Response row = ui.allocate_exact_size({ui.available_width(), 92.0F});
  const ui::Rect r = row.rect;
  if (!rect_visible(ui, r)) return;
  ui::Painter& painter = ui.painter();
  const KeySpan span = comparison_span(song_low, song_high, voice);
  const KeyboardLayout layout = KeyboardLayout::of_range(span.lo, span.hi, r.min.x, r.width());
  painter.push_clip(r);
  paint_keyboard(painter, {{r.min.x, r.min.y + 16.0F}, {r.max.x, r.min.y + 76.0F}}, layout, span.lo, span.hi, palette);
  painter.rect_filled({{layout.key_left(song_low), r.min.y}, {layout.key_right(song_high), r.min.y + 8.0F}}, 4.0F,
                      palette.accent2);
  if (voice) {
    painter.rect_filled({{layout.key_left(voice->low), r.max.y - 8.0F}, {layout.key_right(voice->high), r.max.y}}, 4.0F,
                        palette.accent);
  }
  painter.pop_clip();
}

// Unlike the comparison row, the key range comes from the caller and is not widened to fit the
// markers, so they can lie outside it. The extra 32 px are 16 above the keys for the dot and its
// stem and 16 below for the captured bar.
void range_capture_keys(ui::Ui& ui, std::int32_t lo, std::int32_t hi, const std::optional<VoiceRange>& captured,
                        std::optional<std::int32_t> current, float keyboard_height, const theme::Palette& palette) {
  const ui::Response row = ui.allocate_exact_size({ui.available_width(), keyboard_height + 32.0F});
  const ui::Rect r = row.rect;
  if (!rect_visible(ui, r)) return;
  ui::Painter& painter = ui.painter();
  const KeyboardLayout layout = KeyboardLayout::of_range(lo, hi, r.min.x, r.width());
  painter.push_clip(r);
  paint_keyboard(painter, {{r.min.x, r.min.y + 16.0F}, {r.max.x, r.min.y + 16.0F + keyboard_height}}, layout, lo, hi,
                 palette);
  if (captured) {
    painter.rect_filled({{layout.key_left(captured->low), r.max.y - 8.0F}, {layout.key_right(captured->high), r.max.y}},
                        4.0F, palette.accent);
  }
  // A note outside the range is left out, since its position would fall beyond the keys.
  if (current && lo <= *current && *current <= hi) {
    const float x = layout.key_centre(*current);
    painter.circle_filled({x, r.min.y + 5.0F}, 5.0F, palette.voice);
    painter.line({x, r.min.y + 5.0F}, {x, r.min.y + 16.0F}, {2.0F, palette.voice});
  }
  painter.pop_clip();
}

void paint_piano_keys(ui::Painter& painter, ui::Rect rect, float lowest, float highest, const theme::Palette& palette) {
  // y() divides by highest - lowest, so an empty, reversed or non-finite range has to stop here.
  if (!std::isfinite(lowest) || !std::isfinite(highest) || !(highest > lowest)) return;
  if (!(rect.width() > 0.0F) || !(rect.height() > 0.0F)) return;
  painter.push_clip(rect);
  painter.rect_filled(rect, 3.0F, palette.key_white);
  auto y = [&](float p) { return rect.max.y - (p - lowest) / (highest - lowest) * rect.height(); };
  const float x_r = rect.min.x + 0.62F * rect.width();
  const ui::Stroke line{1.0F, theme::scale_colour(palette.key_black, 0.45F)};
  const SemitoneRange range = semitone_range(lowest, highest);
  for (std::int64_t i64 = range.first; i64 <= range.last; ++i64) {
    const auto i = static_cast<std::int32_t>(i64);
    // Key i fills the band from i - 0.5 to i + 0.5. With lowest 59.5, highest 71.5 and a height of
    // 240, each key is 20 px high and key 60 is the bottom one.
    const float top = y(static_cast<float>(i) + 0.5F);
    const float bottom = y(static_cast<float>(i) - 0.5F);
    if (is_black_key(i)) {
      painter.rect_filled({{rect.min.x, top}, {x_r, bottom}}, 3.0F, palette.key_black, ui::corners::kRight);
      const float m = (top + bottom) / 2.0F;
      // The line continues from the black key's tip at mid-height, marking where the two white
      // keys beside it meet.
      painter.line({x_r, m}, {rect.max.x, m}, line);
    } else if (!is_black_key(static_cast<std::int32_t>(((i64 - 1) % 12 + 12) % 12))) {
      painter.line({rect.min.x, bottom}, {rect.max.x, bottom}, line);
    }
  }
  // Where the card has the same colour as the white keys, the keyboard would have no visible edge
  // without this outline.
  if (palette.card == palette.key_white) {
    painter.rect_stroke(rect, 3.0F, {1.0F, palette.border_strong}, ui::StrokeKind::Inside);
  }
  painter.pop_clip();
}

}  // namespace tarlumen::app::kit
