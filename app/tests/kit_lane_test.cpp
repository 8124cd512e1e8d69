// Lane coordinates, the semitone range, key stripes and octave labels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kit/paint/lane.hpp"
#include "kit_fixtures.hpp"

namespace tarlumen::app::kit {
namespace {

using ui::Rect;
using ui::RecordingPainter;
using ui::ShapeKind;
// Checks how a lane turns time and pitch into pixels, and then the stripes, C lines and octave
// labels placed on that scale. The mapping is tested with literal pixel values first; the stripe
// test then uses a map of its own to find where a line belongs. Unusable windows and ranges are
// part of the contract: they must give a finite position, not NaN.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(LaneMap, TimeAndPitchMapping) {
  const Rect lane{{100.0F, 50.0F}, {1300.0F, 290.0F}};  // 1200 x 240
  struct Case {
    double window_s;
    double t;
    float want_x;
  };
  // With now at 10 s, x is 100 + 1200 * (0.25 + (t - 10) / 6): 14.5 s gives 0.25 + 0.75 = 1, the
  // right edge, and 8.5 s gives 0, the left edge.
  const Case cases[] = {
      {6.0, 10.0, 400.0F},  // the now line at a quarter
      {6.0, 14.5, 1300.0F},
      {6.0, 8.5, 100.0F},
      {0.0, 99.0, 400.0F},  // unusable window: every time on the now line
      {std::nan(""), 3.0, 400.0F},
      {-6.0, 3.0, 400.0F},
  };
  for (const Case& c : cases) {
    const LaneMap map{lane, {c.window_s, 0.25F, 48.0F, 72.0F}, 10.0};
    EXPECT_FLOAT_EQ(map.time_to_x(c.t), c.want_x) << c.window_s << " " << c.t;
  }
  const LaneMap map{lane, {6.0, 0.25F, 48.0F, 72.0F}, 10.0};
  EXPECT_FLOAT_EQ(map.pitch_to_y(48.0F), 290.0F);
  EXPECT_FLOAT_EQ(map.pitch_to_y(72.0F), 50.0F);
  // A note's band is centred on its pitch: 60 lies at y 170 with 10 px per semitone, so the band
  // runs from 165 to 175.
  EXPECT_FLOAT_EQ(map.band_top(60), 165.0F);
  EXPECT_FLOAT_EQ(map.band_bottom(60), 175.0F);
  EXPECT_FLOAT_EQ(map.pitch_to_y(kNaN), 170.0F);
  // An empty, reversed or non-finite range has no usable scale, so every pitch falls back to the
  // middle of the lane, (50 + 290) / 2 = 170.
  for (const auto& [lo, hi] : {std::pair{60.0F, 60.0F}, {60.0F, 50.0F}, {kNaN, 60.0F}, {0.0F, INFINITY}}) {
    const LaneMap flat{lane, {6.0, 0.25F, lo, hi}, 0.0};
    EXPECT_FLOAT_EQ(flat.pitch_to_y(55.0F), 170.0F) << lo << ".." << hi;
  }
}

TEST(LaneGrid, SemitoneRange) {
  struct Case {
    float low, high;
    std::int32_t first, last;
  };
  // The low end rounds down and the high end up, so partly visible semitones are included. A NaN
  // low end counts as 0, and values beyond int32 saturate, where adding to the first semitone to
  // cap the count must not overflow.
  const Case cases[] = {
      {45.5F, 75.5F, 45, 76},
      {0.0F, 300.0F, 0, 128},  // at most 129 semitones
      {kNaN, 12.0F, 0, 12},
      {3e9F, 4e9F, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()},
      {60.0F, 60.0F, 60, 60},
  };
  for (const Case& c : cases) {
    const SemitoneRange r = semitone_range(c.low, c.high);
    EXPECT_EQ(r.first, c.first) << c.low;
    EXPECT_EQ(r.last, c.last) << c.low;
  }
  // Pitch classes wrap below zero, while the C++ remainder of -1 by 12 would be -1; note -1 is a
  // B, a white key.
  EXPECT_EQ(pitch_class(-1), 11);
  EXPECT_FALSE(is_black_key(-1));
  EXPECT_TRUE(is_black_key(61));
}

TEST(LaneGrid, KeyStripesAndCLines) {
  const Rect lane{{0.0F, 0.0F}, {400.0F, 300.0F}};
  const theme::Palette dark = theme::Palette::for_theme(Theme::Dark);
  RecordingPainter painter;
  paint_key_stripes(painter, lane, {6.0, 0.25F, 45.5F, 75.5F}, dark);
  // 45..76: black keys 46 49 51 54 56 58 61 63 66 68 70 73 75; Cs 48 60 72.
  EXPECT_EQ(painter.of_kind(ShapeKind::RectFilled).size(), 13U);
  EXPECT_EQ(painter.of_kind(ShapeKind::Polyline).size(), 3U);
  EXPECT_EQ(painter.shapes.front().colour, dark.bg);
  const ui::Shape c_line = painter.of_kind(ShapeKind::Polyline).front();
  EXPECT_EQ(c_line.stroke.colour, dark.track);
  // The C line runs along the lower edge of the C band, between B and C: for 48 that is pitch
  // 47.5, at y = 300 - 10 * 2 = 280. The time fields do not affect it.
  const LaneMap map{lane, {6.0, 0.25F, 45.5F, 75.5F}, 0.0};
  EXPECT_FLOAT_EQ(c_line.points[0].y, map.band_bottom(48));

  const theme::Palette hc = theme::Palette::for_theme(Theme::HighContrast);
  EXPECT_EQ(stripe_colour(hc), (theme::Colour{34, 34, 34, 89}));
}

TEST(LaneGrid, OctaveLabels) {
  const theme::Palette p = theme::Palette::for_theme(Theme::Dark);
  EXPECT_EQ(octave_label(60, NoteNames::Letters), "C4");
  EXPECT_EQ(octave_label(60, NoteNames::Solfege), "Do4");
  // The octave is the note divided by 12, less one, so note 0 is already in octave -1.
  EXPECT_EQ(octave_label(0, NoteNames::Letters), "C-1");
  EXPECT_EQ(octave_label(-12, NoteNames::Letters), "C-2");

  // 10 px per semitone over 100 px: C 60 sits at y = 100 - 10 * (60 - 52) = 20 px; C 48 is out.
  const Rect column{{0.0F, 0.0F}, {40.0F, 100.0F}};
  RecordingPainter painter;
  paint_octave_labels(painter, column, {6.0, 0.25F, 52.0F, 62.0F}, p, NoteNames::Letters);
  ASSERT_EQ(painter.shapes.size(), 1U);
  EXPECT_EQ(painter.shapes[0].text, "C4");
  EXPECT_FLOAT_EQ(painter.shapes[0].rect.max.x, 40.0F);
  // The label is centred on the pitch itself, not on the C line half a semitone below it.
  EXPECT_FLOAT_EQ(painter.shapes[0].rect.center().y, 20.0F);
  EXPECT_EQ(painter.shapes[0].colour, p.text_muted);

  // A C whose centre lies less than 6.5 px from an edge gets no label: 60 at y = 6 here.
  RecordingPainter near_edge;
  paint_octave_labels(near_edge, column, {6.0, 0.25F, 50.6F, 60.6F}, p, NoteNames::Letters);
  EXPECT_TRUE(near_edge.shapes.empty());
  // This is the range that gave a label with letters, so only the naming mode can make it empty.
  RecordingPainter bars;
  paint_octave_labels(bars, column, {6.0, 0.25F, 52.0F, 62.0F}, p, NoteNames::BarsOnly);
  EXPECT_TRUE(bars.shapes.empty());
}

}  // namespace
}  // namespace tarlumen::app::kit
