// Coordinates of a pitch lane (song time left to right, pitch bottom to top, one band per
// semitone) and the lane's pitch grid: black-key stripes, C lines and octave labels.
#pragma once

#include <cstdint>

#include "theme/choices.hpp"
#include "theme/palette.hpp"
#include "ui/geometry.hpp"
#include "ui/painter.hpp"

namespace tarlumen::app::kit {

// Filled by the caller once per frame.
struct LaneView {
  double window_s = 6.0;  // song time across the full width
  float now_fraction = 0.25F;    // place of the now line, as a fraction of the width
  float low_midi = 48.0F;       // MIDI at the bottom edge
  float high_midi = 72.0F;      // MIDI at the top edge
};

// A zero, negative, infinite or NaN span is unusable.
bool usable_span(const LaneView& view);

// The mapping of one lane rectangle at one song time.
struct LaneMap {
  ui::Rect rect;
  LaneView view;
  double song_time = 0.0;

  // Every time maps to the now line when window_s is not a positive finite number.
  float time_to_x(double t) const;
  // The rectangle's vertical centre for a non-finite pitch or an unusable span.
  float pitch_to_y(float p) const;
  float band_top(std::int32_t n) const;
  float band_bottom(std::int32_t n) const;
  float now_x() const { return time_to_x(song_time); }
  // Song times at the left and right edges.
  double t_left() const { return song_time - static_cast<double>(view.now_fraction) * view.window_s; }
  double t_right() const { return t_left() + view.window_s; }
};

// Semitones floor(low) .. min(ceil(high), floor(low) + 128), saturated to 32 bits: at most 129.
struct SemitoneRange {
  std::int32_t first = 0;
  std::int32_t last = -1;  // inclusive; last < first is empty
};
SemitoneRange semitone_range(float low_midi, float high_midi);

// Pitch class 0..11 also below 0; black keys are 1, 3, 6, 8 and 10.
constexpr std::int32_t pitch_class(std::int32_t n) { return ((n % 12) + 12) % 12; }
constexpr bool is_black_key(std::int32_t n) { return ((0x54A >> pitch_class(n)) & 1) != 0; }

// Black-key stripe colour: Palette.bg, or Palette.track at 35 % where bg equals card.
theme::Colour stripe_colour(const theme::Palette& palette);

// A filled band for every black-key semitone and a line under every C.
void paint_key_stripes(ui::Painter& painter, ui::Rect lane, const LaneView& view, const theme::Palette& palette);

// "C4" or "Do4", the octave by floor division ("C-1" for 0, "C-2" for -12).
std::string octave_label(std::int32_t n, NoteNames names);

// A label for every C that fits wholly inside the column, right-aligned at its right edge.
void paint_octave_labels(ui::Painter& painter, ui::Rect column, const LaneView& view, const theme::Palette& palette,
                         NoteNames names);

// The small text style: the regular family at 13 px.
inline constexpr float kSmallTextSize = 13.0F;

// Corner radii: rounded to whole px, limited to 0..255 (NaN gives 0).
float whole_radius(float radius);

}  // namespace tarlumen::app::kit
