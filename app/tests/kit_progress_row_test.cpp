// Song progress row: shown values, time texts, the bar and its knob.
#include <gtest/gtest.h>

#include "kit/format.hpp"

#include <cmath>

#include "kit/widgets/meters.hpp"
#include "kit/widgets/progress_row.hpp"
#include "kit_fixtures.hpp"

namespace tarlumen::app::kit {
namespace {

using ui::RecordingPainter;
using ui::ShapeKind;

TEST(SongProgressRow, ValuesAndTexts) {
  struct Case {
    double elapsed, total;
    const char* left;
    const char* right;
    float fraction;
  };
  // The texts round to whole seconds while the fraction keeps the exact time: 59.5 of 240 reads
  // "1:00" but fills 59.5 / 240. Elapsed time is held between 0 and the total, NaN counts as 0,
  // and a total that is zero, negative or NaN empties the whole row.
  const Case cases[] = {
      {187.4, 240.0, "3:07", "4:00", 187.4F / 240.0F},
      {59.5, 240.0, "1:00", "4:00", 59.5F / 240.0F},
      {-3.0, 240.0, "0:00", "4:00", 0.0F},
      {std::nan(""), 240.0, "0:00", "4:00", 0.0F},
      {300.0, 240.0, "4:00", "4:00", 1.0F},
      {10.0, 0.0, "0:00", "0:00", 0.0F},
      {10.0, -5.0, "0:00", "0:00", 0.0F},
      {10.0, std::nan(""), "0:00", "0:00", 0.0F},
      {5.0, 10800.0, "0:05", "180:00", 5.0F / 10800.0F},
  };
  for (const Case& c : cases) {
    const SongProgress p = SongProgress::of(c.elapsed, c.total);
    EXPECT_EQ(duration_text(p.elapsed), c.left) << c.elapsed;
    EXPECT_EQ(duration_text(p.total), c.right) << c.elapsed;
    EXPECT_NEAR(p.fraction, c.fraction, 1e-6F) << c.elapsed;
  }
}

TEST(SongProgressRow, RowBarAndKnob) {
  const theme::Palette dark = theme::Palette::for_theme(Theme::Dark);
  RecordingPainter painter;
  // The row is drawn with a null context and a recording painter, so this test needs no harness or
  // window.
  ui::Ui ui(nullptr, painter, {{0.0F, 0.0F}, {504.0F, 100.0F}}, ui::Layout::top_down());
  song_progress_row(ui, 187.4, 240.0, "Game");
  EXPECT_FLOAT_EQ(ui.min_rect().height(), 28.0F);
  const auto rects = painter.of_kind(ShapeKind::RectFilled);
  ASSERT_EQ(rects.size(), 2U);
  // Of the 504 px, 52 on each side go to the times, which leaves a bar of 400. Its 6 px sit in the
  // middle of the 28 px row, from 11 to 17.
  EXPECT_EQ(rects[0].rect, (ui::Rect{{52.0F, 11.0F}, {452.0F, 17.0F}}));
  EXPECT_EQ(rects[0].colour, dark.border);
  EXPECT_FLOAT_EQ(rects[0].radius, 3.0F);
  // The fill ends at 52 + 400 x 0.7808, about 364.3.
  EXPECT_NEAR(rects[1].rect.max.x, 52.0F + 400.0F * (187.4F / 240.0F), 1e-3F);
  const auto knob = painter.of_kind(ShapeKind::CircleFilled);
  ASSERT_EQ(knob.size(), 1U);
  EXPECT_FLOAT_EQ(knob[0].radius, 6.0F);
  const auto texts = painter.of_kind(ShapeKind::Text);
  ASSERT_EQ(texts.size(), 2U);
  EXPECT_EQ(texts[0].text, "3:07");
  EXPECT_FLOAT_EQ(texts[1].rect.max.x, 504.0F);

  // A row 100 px wide shows both times and no bar.
  RecordingPainter narrow_painter;
  // The two time columns alone would take 2 x 52 = 104 px, more than the 100 available.
  ui::Ui narrow(nullptr, narrow_painter, {{0.0F, 0.0F}, {100.0F, 100.0F}}, ui::Layout::top_down());
  song_progress_row(narrow, 1.0, 2.0, "Game");
  EXPECT_TRUE(narrow_painter.of_kind(ShapeKind::RectFilled).empty());
  EXPECT_EQ(narrow_painter.of_kind(ShapeKind::Text).size(), 2U);

  // Bar painter: a small fraction is at least as wide as the bar is high; the knob stays inside.
  RecordingPainter bar;
  paint_progress_bar(bar, {{0.0F, 0.0F}, {300.0F, 6.0F}}, 0.01F, true, dark);
  // One percent of 300 px is 3 px, raised to the bar's height of 6. Index 0 is the track and index
  // 1 the fill.
  EXPECT_FLOAT_EQ(bar.of_kind(ShapeKind::RectFilled).at(1).rect.max.x, 6.0F);
  RecordingPainter zero;
  paint_progress_bar(zero, {{0.0F, 0.0F}, {300.0F, 6.0F}}, 0.0F, true, dark);
  // At zero the minimum width does not apply: only the track is drawn, while the knob rests at
  // half the bar's height, 3 px, from the left end.
  EXPECT_EQ(zero.of_kind(ShapeKind::RectFilled).size(), 1U);
  EXPECT_FLOAT_EQ(zero.of_kind(ShapeKind::CircleFilled).at(0).centre.x, 3.0F);
}

}  // namespace
}  // namespace tarlumen::app::kit
