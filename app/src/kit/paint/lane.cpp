// Lane coordinates and the pitch grid.
#include "kit/paint/lane.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "tarlumen/core/numeric.hpp"

namespace tarlumen::app::kit {

// Maps song time and MIDI pitch to pixels inside a rectangle and paints the pitch grid with that
// mapping. The stripe and label painters each build a LaneMap, take their semitones from
// semitone_range and place them through pitch_to_y, so they line up when given the same view and
// vertical extent. They pass song time 0 because they use only the vertical half of the map. An
// unusable span raises no error: every pitch then lands on the rectangle's vertical centre.
bool usable_span(const LaneView& view) {
  const float span = view.high_midi - view.low_midi;
  return std::isfinite(span) && span > 0.0F;
}

float LaneMap::time_to_x(double t) const {
  float f = 0.0F;
  if (std::isfinite(view.window_s) && view.window_s > 0.0) {
    // The subtraction is done in double and narrowed only afterwards, so times late in a song keep
    // their precision. With an 800 px lane at x 0, a 6 s window and now_fraction 0.25, a time 3 s
    // ahead gives 800 * (0.25 + 0.5) = 600.
    f = static_cast<float>((t - song_time) / view.window_s);
  }
  return rect.min.x + rect.width() * (view.now_fraction + f);
}

float LaneMap::pitch_to_y(float p) const {
  if (!std::isfinite(p) || !usable_span(view)) return rect.center().y;
  // Screen y grows downwards, so pitch is subtracted from the bottom edge: for 48..72 over y
  // 0..240, pitch 60 gives 240 - 240 * 12 / 24 = 120. Nothing is clamped, so pitches outside the
  // view land outside the rectangle.
  return rect.max.y - rect.height() * (p - view.low_midi) / (view.high_midi - view.low_midi);
}

float LaneMap::band_top(std::int32_t n) const { return pitch_to_y(static_cast<float>(n) + 0.5F); }
float LaneMap::band_bottom(std::int32_t n) const { return pitch_to_y(static_cast<float>(n) - 0.5F); }

SemitoneRange semitone_range(float low_midi, float high_midi) {
  const auto first = sat_cast<std::int32_t>(std::floor(low_midi));
  const auto top = sat_cast<std::int32_t>(std::ceil(high_midi));
  // Added in 64 bits because first may already be close to the 32-bit maximum.
  const std::int64_t cap = static_cast<std::int64_t>(first) + 128;
  const auto cap32 = static_cast<std::int32_t>(std::min<std::int64_t>(cap, std::numeric_limits<std::int32_t>::max()));
  return {first, std::min(top, cap32)};
}

theme::Colour stripe_colour(const theme::Palette& palette) {
  // Where bg equals card, a bg stripe would vanish on the card-coloured lane background.
  return palette.bg == palette.card ? theme::scale_colour(palette.track, 0.35F) : palette.bg;
}

void paint_key_stripes(ui::Painter& painter, ui::Rect lane, const LaneView& view, const theme::Palette& palette) {
  const LaneMap map{lane, view, 0.0};
  const theme::Colour stripe = stripe_colour(palette);
  const SemitoneRange range = semitone_range(view.low_midi, view.high_midi);
  // The counter is 64-bit because last can be the largest 32-bit value, which a 32-bit counter
  // could not step past.
  for (std::int64_t n64 = range.first; n64 <= range.last; ++n64) {
    const auto n = static_cast<std::int32_t>(n64);
    const float top = map.band_top(n);
    const float bottom = map.band_bottom(n);
    // The range can hold a band just outside the view: with low_midi 48.7 it starts at 48, whose
    // band ends at 48.5.
    if (lane.min.y > bottom || top > lane.max.y) continue;
    if (is_black_key(n)) {
      painter.rect_filled({{lane.min.x, top}, {lane.max.x, bottom}}, 0.0F, stripe);
    } else if (pitch_class(n) == 0) {
      painter.line({lane.min.x, bottom}, {lane.max.x, bottom}, {1.0F, palette.track});
    }
  }
}

std::string octave_label(std::int32_t n, NoteNames names) {
  // Integer division truncates towards zero, so negative notes round their magnitude up first: -1
  // gives -((1 + 11) / 12) - 1 = -2, while 60 gives 5 - 1 = 4. Widening before the negation keeps
  // the lowest 32-bit value from overflowing.
  const std::int64_t octave = (n >= 0 ? n / 12 : -((-static_cast<std::int64_t>(n) + 11) / 12)) - 1;
  return std::string(names == NoteNames::Solfege ? "Do" : "C") + std::to_string(octave);
}

void paint_octave_labels(ui::Painter& painter, ui::Rect column, const LaneView& view, const theme::Palette& palette,
                         NoteNames names) {
  if (names == NoteNames::BarsOnly || column.height() <= 0.0F) return;
  const LaneMap map{column, view, 0.0};
  const float h = 0.5F * kSmallTextSize;
  const SemitoneRange range = semitone_range(view.low_midi, view.high_midi);
  const bool usable = usable_span(view);
  // With an unusable span every label would sit at the column's centre, so one fit test settles
  // the whole loop.
  if (!usable) {
    const float y = column.center().y;
    if (y - h < column.min.y || y + h > column.max.y) return;
  }
  for (std::int64_t n64 = range.first; n64 <= range.last; ++n64) {
    const auto n = static_cast<std::int32_t>(n64);
    if (pitch_class(n) != 0) continue;
    const float y = map.pitch_to_y(static_cast<float>(n));
    if (y - h < column.min.y || y + h > column.max.y) continue;
    const std::string text = octave_label(n, names);
    const ui::Vec2 size = painter.text_size(ui::TextRole::Small, text);
    painter.text({column.max.x - size.x, y - size.y / 2.0F}, ui::TextRole::Small, palette.text_muted,
                 text);
  }
}

float whole_radius(float radius) {
  // Non-finite values are settled before the clamp, which would let NaN through; positive infinity
  // becomes 255.
  if (!std::isfinite(radius)) return radius > 0.0F ? 255.0F : 0.0F;
  return std::clamp(std::round(radius), 0.0F, 255.0F);
}

}  // namespace tarlumen::app::kit
