// Keyboard layout, the range picture's widening, and the painted keys.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "kit/paint/keyboard.hpp"
#include "kit_fixtures.hpp"

namespace tarlumen::app::kit {
namespace {

using kit_test::coloured;
using ui::RecordingPainter;
using ui::ShapeKind;

// Checks key geometry first as plain numbers, from note to white-key index to pixel edges, then as
// painted shapes. The drawing tests paint into a recording painter and pick shapes out by kind and
// colour, so an expected count holds only while no other part of the picture uses that colour for
// the same kind of shape. The comparison row's expected bars are built with the layout calls that
// the earlier tests pin to literal numbers. The palette is constant and each test makes its own
// painters, so the order of the tests does not matter.
const theme::Palette kDark = theme::Palette::for_theme(Theme::Dark);

TEST(Keyboard, WhiteIndex) {
  struct Case {
    std::int32_t n, want;
  };
  // The index counts the white keys below a note, seven to an octave: 60 gives 5 * 7 = 35, and 61
  // and 62 both give 36 because only C lies between. Negative notes must round down, not towards
  // zero, so -1 is a B with index -1. Only the first entry names Case; it fixes the type of the
  // list.
  for (const Case c : {Case{60, 35}, {61, 36}, {62, 36}, {64, 37}, {65, 38}, {71, 41}, {72, 42}, {0, 0}, {-1, -1}, {-12, -7}, {-11, -6}}) {
    EXPECT_EQ(white_index(c.n), c.want) << c.n;
  }
}

TEST(Keyboard, LayoutWidensBlackEnds) {
  // 61..66 is laid out from 60 to 67: C D E F G, five white keys.
  const KeyboardLayout l = KeyboardLayout::of_range(61, 66, 10.0F, 500.0F);
  // The fields are the left edge, the width of a white key (500 / 5 = 100), the index of the first
  // white key and the number of white keys.
  EXPECT_EQ(l, (KeyboardLayout{10.0F, 100.0F, 35, 5}));
  EXPECT_FLOAT_EQ(l.key_left(60), 10.0F);
  EXPECT_FLOAT_EQ(l.key_right(67), 510.0F);
  // A black key is 0.58 of a white key wide, centred on the C/D boundary at 110, so it reaches 29
  // px to either side.
  EXPECT_FLOAT_EQ(l.key_left(61), 110.0F - 29.0F);  // black keys sit on the boundary
  EXPECT_FLOAT_EQ(l.key_right(61), 110.0F + 29.0F);
  EXPECT_FLOAT_EQ(l.key_centre(61), 110.0F);
  EXPECT_FLOAT_EQ(l.key_centre(62), 160.0F);
  EXPECT_EQ(KeyboardLayout::of_range(72, 60, 0.0F, 100.0F).white_count, 1);  // never below one key
}

TEST(Keyboard, ComparisonSpan) {
  struct Case {
    std::uint8_t lo, hi;
    std::optional<VoiceRange> voice;
    KeySpan want;
  };
  // Two semitones are added at both ends of the union of song and voice, then a span below 59 is
  // widened. The lower end takes half the shortfall rounded down: 0..0 pads to -2..2, lacks 55,
  // and moves 27 down to -29 and 28 up to 30. The result may go below note 0, so it has to stay
  // signed.
  const Case cases[] = {
      {60, 72, std::nullopt, {37, 96}},  // padded 58..74 (16), widened to 59 semitones
      {40, 94, std::nullopt, {38, 97}},  // padded span 58: d = 0, lo .. lo + 59
      {40, 95, std::nullopt, {38, 97}},  // padded span 59: unchanged
      {60, 72, VoiceRange{20, 110}, {18, 112}},
      {0, 0, std::nullopt, {-29, 30}},
  };
  for (const Case& c : cases) EXPECT_EQ(comparison_span(c.lo, c.hi, c.voice), c.want) << int(c.lo) << ".." << int(c.hi);
}

TEST(Keyboard, RangeComparisonRow) {
  RecordingPainter painter;
  ui::Ui ui(nullptr, painter, {{0.0F, 0.0F}, {700.0F, 300.0F}}, ui::Layout::top_down());
  range_comparison_keys(ui, 60, 72, VoiceRange{55, 67}, kDark);
  // The row takes only its own height out of the 300 px offered: an 8 px song bar, a gap of 8,
  // keys of 60, a gap of 8 and an 8 px voice bar.
  EXPECT_FLOAT_EQ(ui.min_rect().height(), 92.0F);
  const KeySpan span = comparison_span(60, 72, VoiceRange{55, 67});
  const KeyboardLayout l = KeyboardLayout::of_range(span.lo, span.hi, 0.0F, 700.0F);
  const auto song = coloured(painter, ShapeKind::RectFilled, kDark.accent2);
  ASSERT_EQ(song.size(), 1U);
  EXPECT_EQ(song[0].rect, (ui::Rect{{l.key_left(60), 0.0F}, {l.key_right(72), 8.0F}}));
  const auto voice = coloured(painter, ShapeKind::RectFilled, kDark.accent);
  ASSERT_EQ(voice.size(), 1U);
  EXPECT_EQ(voice[0].rect, (ui::Rect{{l.key_left(55), 84.0F}, {l.key_right(67), 92.0F}}));
  const auto keys = coloured(painter, ShapeKind::RectFilled, kDark.key_white);
  ASSERT_EQ(keys.size(), 1U);
  EXPECT_EQ(keys[0].rect, (ui::Rect{{0.0F, 16.0F}, {700.0F, 76.0F}}));
}

TEST(Keyboard, PaintKeyboardShapes) {
  RecordingPainter painter;
  const KeyboardLayout l = KeyboardLayout::of_range(60, 72, 0.0F, 800.0F);
  paint_keyboard(painter, {{0.0F, 0.0F}, {800.0F, 100.0F}}, l, 60, 72, kDark);
  // Lines are drawn only between neighbouring white keys, so the eight from 60 to 72 have seven,
  // and the single key below has none.
  EXPECT_EQ(coloured(painter, ShapeKind::Polyline, theme::scale_colour(kDark.key_black, 0.45F)).size(), 7U);
  const auto black = coloured(painter, ShapeKind::RectFilled, kDark.key_black);
  ASSERT_EQ(black.size(), 5U);
  EXPECT_FLOAT_EQ(black[0].rect.max.y, 60.0F);
  EXPECT_EQ(black[0].rounded, ui::corners::kBottom);
  ASSERT_EQ(painter.of_kind(ShapeKind::RectStroke).size(), 1U);
  // The border has to be the last shape, or the keys would be painted over it.
  EXPECT_EQ(painter.shapes.back().stroke.colour, kDark.border_strong);

  RecordingPainter single;
  paint_keyboard(single, {{0, 0}, {50, 100}}, KeyboardLayout::of_range(60, 60, 0.0F, 50.0F), 60, 60, kDark);
  EXPECT_TRUE(single.of_kind(ShapeKind::Polyline).empty());
}

TEST(Keyboard, CaptureKeysMarkerAndBar) {
  struct Case {
    std::optional<VoiceRange> captured;
    std::optional<std::int32_t> current;
    std::size_t bars, markers;
  };
  // Bar and marker are independent: a current note shows before anything is captured, and a note
  // one semitone outside 36..84 loses its marker while the bar stays.
  const Case cases[] = {
      {VoiceRange{48, 60}, 61, 1, 1},
      {std::nullopt, 61, 0, 1},
      {VoiceRange{48, 60}, 35, 1, 0},
      {VoiceRange{48, 60}, 85, 1, 0},
  };
  for (const Case& c : cases) {
    RecordingPainter painter;
    ui::Ui ui(nullptr, painter, {{0.0F, 0.0F}, {580.0F, 300.0F}}, ui::Layout::top_down());
    range_capture_keys(ui, 36, 84, c.captured, c.current, 56.0F, kDark);
    EXPECT_FLOAT_EQ(ui.min_rect().height(), 88.0F);
    EXPECT_EQ(coloured(painter, ShapeKind::RectFilled, kDark.accent).size(), c.bars);
    const auto marker = coloured(painter, ShapeKind::CircleFilled, kDark.voice);
    ASSERT_EQ(marker.size(), c.markers);
    if (c.markers == 1) {
      // 36..84 is 29 white keys over 580 px: 20 px each; C#4 sits on the C4/D4 boundary.
      EXPECT_FLOAT_EQ(marker[0].centre.x, 20.0F * 15.0F);
      EXPECT_FLOAT_EQ(marker[0].centre.y, 5.0F);
    }
  }
}

TEST(Keyboard, PianoKeys) {
  RecordingPainter painter;
  // 47.5 .. 50.5 over 30 px: bands 47 to 51 of 10 px; black 49 and 51; a white pair at 48 (B-C).
  paint_piano_keys(painter, {{0.0F, 0.0F}, {50.0F, 30.0F}}, 47.5F, 50.5F, kDark);
  const auto black = coloured(painter, ShapeKind::RectFilled, kDark.key_black);
  ASSERT_EQ(black.size(), 2U);
  // Pitch rises upwards at 10 px per semitone, so the band of 49, from 48.5 to 49.5, covers y 20
  // up to 10. Black keys are 0.62 of the 50 px width.
  EXPECT_EQ(black[0].rect, (ui::Rect{{0.0F, 10.0F}, {31.0F, 20.0F}}));
  EXPECT_EQ(black[0].rounded, ui::corners::kRight);
  const auto lines = painter.of_kind(ShapeKind::Polyline);
  ASSERT_EQ(lines.size(), 3U);  // the B-C edge at 47.5 (y 30), then the middle lines of 49 and 51
  EXPECT_FLOAT_EQ(lines[0].points[0].y, 30.0F);
  EXPECT_FLOAT_EQ(lines[1].points[0].x, 31.0F);
  EXPECT_FLOAT_EQ(lines[1].points[0].y, 15.0F);
  EXPECT_TRUE(painter.of_kind(ShapeKind::RectStroke).empty());

  RecordingPainter light;
  paint_piano_keys(light, {{0.0F, 0.0F}, {50.0F, 30.0F}}, 47.5F, 50.5F, theme::Palette::for_theme(Theme::Light));
  EXPECT_EQ(light.of_kind(ShapeKind::RectStroke).size(), 1U);
  // An empty, NaN or reversed pitch range must paint nothing at all, not even a background.
  for (const auto& [lo, hi] : {std::pair{50.0F, 50.0F}, std::pair{NAN, 60.0F}, std::pair{60.0F, 50.0F}}) {
    RecordingPainter none;
    paint_piano_keys(none, {{0.0F, 0.0F}, {50.0F, 30.0F}}, lo, hi, kDark);
    EXPECT_TRUE(none.shapes.empty());
  }
}

}  // namespace
}  // namespace tarlumen::app::kit
