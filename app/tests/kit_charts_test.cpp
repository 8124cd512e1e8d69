// Cents meter and deviation chart.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kit/paint/charts.hpp"
#include "kit/widgets/access.hpp"
#include "kit/widgets/progress_row.hpp"
#include "kit_fixtures.hpp"

namespace tarlumen::app::kit {
namespace {

using kit_test::coloured;
using ui::RecordingPainter;
using ui::ShapeKind;

// Paints the cents meter, the deviation chart and the progress row into a painter that records
// shapes, then checks the recorded geometry, colours and texts against worked values. The layouts
// are built on a null context, so no window or frame loop takes part. Shapes are picked out by
// kind, and by colour where one kind serves several parts; several checks also depend on the order
// in which things were painted. Expected colours come from the dark palette, the same one handed
// to the two chart painters.
const theme::Palette kDark = theme::Palette::for_theme(Theme::Dark);
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One meter painted on construction. The layout lives only inside the constructor, so the area it
// used is copied to `area` before it goes, while the painter stays a member for the checks that
// follow.
struct Meter {
  RecordingPainter painter;
  explicit Meter(std::optional<float> cents, float width = 1000.0F) {
    ui::Ui ui(nullptr, painter, {{0.0F, 0.0F}, {width, 200.0F}}, ui::Layout::top_down());
    paint_cents_meter(ui, cents, kDark);
    area = ui.min_rect();
  }
  ui::Rect area;
};

TEST(CentsMeter, NeedleAndScale) {
  struct Case {
    std::optional<float> cents;
    bool needle;
    theme::Colour colour;
    float x;  // scale 20 .. 860 on an 880-px area
    const char* label;
  };
  // The needle sits at 440 + cents / 100 * 840, so +12 lands at 540.8 and -10.5 at 351.8. Exactly
  // 10 still counts as in tune. Beyond ±50 the needle stops at the end of the scale while the
  // label keeps the real value (+80), and -10.5 is rounded away from zero to -11. NaN is treated
  // like no reading.
  const Case cases[] = {
      {-50.0F, true, kDark.off_pitch, 20.0F, "-50"},
      {0.0F, true, kDark.success, 440.0F, "+0"},
      {12.0F, true, kDark.off_pitch, 440.0F + 0.12F * 840.0F, "+12"},
      {10.0F, true, kDark.success, 440.0F + 0.1F * 840.0F, "+10"},
      {-10.5F, true, kDark.off_pitch, 440.0F - 0.105F * 840.0F, "-11"},
      {50.0F, true, kDark.off_pitch, 860.0F, "+50"},
      {80.0F, true, kDark.off_pitch, 860.0F, "+80"},
      {kNaN, false, {}, 0.0F, "\u2014"},
      {std::nullopt, false, {}, 0.0F, "\u2014"},
  };
  for (const Case& c : cases) {
    Meter m(c.cents);
    // 1000 px are offered but the meter takes 880, and it takes the same area without a reading,
    // so the layout below does not jump when the voice stops.
    EXPECT_EQ(m.area, (ui::Rect{{0.0F, 0.0F}, {880.0F, 76.0F}}));
    EXPECT_EQ(cents_meter_label(c.cents), c.label);
    const auto needle = m.painter.of_kind(ShapeKind::ConvexFilled);
    ASSERT_EQ(needle.size(), c.needle ? 1U : 0U) << c.label;
    if (!c.needle) continue;
    EXPECT_EQ(needle[0].colour, c.colour) << c.label;
    // The third vertex is the one that marks the value on the scale.
    EXPECT_NEAR(needle[0].points[2].x, c.x, 1e-3F) << c.label;
  }
  Meter m(std::nullopt);
  const auto texts = m.painter.of_kind(ShapeKind::Text);
  // The scale labels run from -50 to +50, which puts the zero at index 5. They use the real minus
  // sign U+2212, unlike cents_meter_label, which writes an ASCII hyphen.
  ASSERT_EQ(texts.size(), 11U);
  EXPECT_EQ(texts[0].text, "\u221250");
  EXPECT_EQ(texts[5].colour, kDark.text);
  EXPECT_EQ(texts[10].text, "+50");
  EXPECT_EQ(m.painter.of_kind(ShapeKind::Polyline).size(), 52U);  // 51 ticks and the centre line
  // Narrower than 40 px: no inset left, every tick on one x.
  Meter narrow(std::nullopt, 30.0F);
  for (const auto& s : narrow.painter.of_kind(ShapeKind::Polyline)) EXPECT_FLOAT_EQ(s.points[0].x, 15.0F);
}

TEST(DeviationChart, ToleranceBandAndGuides) {
  struct Case {
    float tolerance;
    float t;
    std::vector<std::string> labels;
  };
  // `t` is the tolerance the chart really uses: the absolute value, at most 100, and 100 for NaN.
  // Its two guide labels are left out when they would fall on the ones already there, at 0 and at
  // 100.
  const Case cases[] = {
      {100.0F, 100.0F, {"+100", "0", "\u2212100"}},
      {25.0F, 25.0F, {"+100", "+25", "0", "\u221225", "\u2212100"}},
      {0.0F, 0.0F, {"+100", "0", "\u2212100"}},
      {-50.0F, 50.0F, {"+100", "+50", "0", "\u221250", "\u2212100"}},
      {300.0F, 100.0F, {"+100", "0", "\u2212100"}},
      {kNaN, 100.0F, {"+100", "0", "\u2212100"}},
  };
  for (const Case& c : cases) {
    RecordingPainter painter;
    ui::Ui ui(nullptr, painter, {{0.0F, 0.0F}, {452.0F, 400.0F}}, ui::Layout::top_down());
    paint_deviation_chart(ui, {}, 60.0, c.tolerance, 231.5F, kDark, "No data");
    const DeviationPlot plot = DeviationPlot::of_area({{0.0F, 0.0F}, {452.0F, 231.5F}}, 60.0, c.tolerance);
    EXPECT_FLOAT_EQ(plot.tolerance, c.t);
    // The plot is 200 px high for -100 to +100 cents, so one pixel is one cent and zero lies at y
    // = 107.5. A tolerance of 25 therefore gives a band from 82.5 to 132.5.
    EXPECT_EQ(plot.plot, (ui::Rect{{44.0F, 7.5F}, {444.0F, 207.5F}}));
    const auto band = coloured(painter, ShapeKind::RectFilled, theme::scale_colour(kDark.success, 0.18F));
    ASSERT_EQ(band.size(), c.t > 0.0F ? 1U : 0U) << c.tolerance;
    if (c.t > 0.0F) {
      EXPECT_EQ(band[0].rect, (ui::Rect{{44.0F, 107.5F - c.t}, {444.0F, 107.5F + c.t}}));
    }
    std::vector<std::string> labels;
    for (const auto& s : painter.of_kind(ShapeKind::Text)) labels.push_back(s.text);
    // Other texts follow the cents labels, so the list is cut to the expected length. The min
    // keeps resize from filling a list that is too short with empty strings.
    labels.resize(std::min(labels.size(), c.labels.size()));
    EXPECT_EQ(labels, c.labels) << c.tolerance;
    EXPECT_EQ(painter.of_kind(ShapeKind::Text).back().text, "No data");
  }
}

TEST(DeviationChart, LinesAndMarks) {
  // t = 50: a point at exactly 2t is near, just above it off; ±100 clamps to the plot edges.
  const std::vector<DeviationPoint> points{{0.0, 10.0F},  {15.0, 100.0F}, {std::nan(""), 5.0F},
                                           {30.0, 100.001F}, {45.0, kNaN},  {60.0, -250.0F}, {90.0, 50.0F}};
  RecordingPainter painter;
  ui::Ui ui(nullptr, painter, {{0.0F, 0.0F}, {452.0F, 400.0F}}, ui::Layout::top_down());
  paint_deviation_chart(ui, points, 60.0, 50.0F, 231.5F, kDark, "No data");
  const auto marks = painter.of_kind(ShapeKind::CircleFilled);
  ASSERT_EQ(marks.size(), 5U);
  // With a tolerance of 50, the cents 10, 100, 100.001, -250 and 50 give these colours in turn:
  // both limits, t and 2t, belong to the milder grade. The two points with a NaN time or NaN cents
  // get no mark.
  const theme::Colour want[] = {kDark.success, kDark.off_pitch, kDark.error, kDark.error, kDark.success};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(marks[i].colour, want[i]) << i;
  EXPECT_FLOAT_EQ(marks[2].centre.y, 7.5F);
  EXPECT_FLOAT_EQ(marks[3].centre.y, 207.5F);
  EXPECT_FLOAT_EQ(marks[4].centre.x, 444.0F);  // after the duration: the right edge
  // Five marks joined by four segments: a skipped point does not break the line, its neighbours
  // are joined across it.
  EXPECT_EQ(coloured(painter, ShapeKind::Polyline, theme::scale_colour(kDark.accent2, 0.7F)).size(), 4U);
  std::vector<std::string> times;
  for (const auto& s : painter.of_kind(ShapeKind::Text)) {
    if (s.text.find(':') != std::string::npos) times.push_back(s.text);
  }
  EXPECT_EQ(times, (std::vector<std::string>{"0:00", "0:15", "0:30", "0:45", "1:00"}));
  for (const auto& s : painter.of_kind(ShapeKind::Text)) EXPECT_NE(s.text, "No data");
  // The label counts the points passed in, including the two that were not drawn.
  EXPECT_EQ(deviation_chart_label(points.size()), "7 \u00b1100");
}

TEST(DeviationChart, NoDataCases) {
  struct Case {
    std::vector<DeviationPoint> points;
    double duration;
    std::size_t marks;
    bool no_data;
  };
  // The message appears when the duration is zero or NaN, or when no point can be drawn. A single
  // usable point is enough to suppress it.
  const Case cases[] = {
      {{{1.0, 5.0F}}, 0.0, 0, true},
      {{{1.0, 5.0F}}, std::nan(""), 0, true},
      {{{std::nan(""), 5.0F}}, 10.0, 0, true},
      {{{1.0, 5.0F}}, 10.0, 1, false},
  };
  for (const Case& c : cases) {
    RecordingPainter painter;
    ui::Ui ui(nullptr, painter, {{0.0F, 0.0F}, {452.0F, 400.0F}}, ui::Layout::top_down());
    paint_deviation_chart(ui, c.points, c.duration, 50.0F, 200.0F, kDark, "Нет данных");
    EXPECT_EQ(painter.of_kind(ShapeKind::CircleFilled).size(), c.marks);
    // Holds for the last case too, since one point has nothing to be joined to.
    EXPECT_TRUE(coloured(painter, ShapeKind::Polyline, theme::scale_colour(kDark.accent2, 0.7F)).empty());
    EXPECT_EQ(painter.of_kind(ShapeKind::Text).back().text == "Нет данных", c.no_data);
  }
}

// The painted charts and the song progress row register their area for accessibility.
TEST(PaintedAccess, MeterChartAndProgressRowRegisterRoleLabelAndValue) {
  // The recorder is not passed to the paint calls below, so it has to exist before the first of
  // them.
  AccessRecorder access;
  RecordingPainter painter;
  ui::Ui ui(nullptr, painter, {{0.0F, 20.0F}, {1000.0F, 900.0F}}, ui::Layout::top_down());
  paint_cents_meter(ui, 12.4F, kDark);
  paint_cents_meter(ui, std::nullopt, kDark);
  const DeviationPoint points[] = {{0.5, 10.0F}, {kNaN, 5.0F}, {1.5, -20.0F}};
  paint_deviation_chart(ui, points, 2.0, 50.0F, 120.0F, kDark, "No data");
  ui.disabled(true, [](ui::Ui& off) { song_progress_row(off, 187.4, 240.0, "Game"); });
  // Records come in paint order: two meters, the chart, the progress row. The indices below depend
  // on it.
  ASSERT_EQ(access.records.size(), 4u);
  EXPECT_EQ(access.records[0].role, Role::Meter);
  EXPECT_EQ(access.records[0].label, "+12");
  EXPECT_EQ(access.records[0].rect.size(), (ui::Vec2{880.0F, 76.0F}));
  EXPECT_EQ(access.records[1].label, "\u2014");
  EXPECT_EQ(access.records[2].role, Role::Image);
  // The point with the NaN time is counted here as well.
  EXPECT_EQ(access.records[2].label, "3 \u00b1100");
  EXPECT_EQ(access.records[2].rect.height(), 120.0F);
  EXPECT_TRUE(access.records[2].enabled);
  EXPECT_EQ(access.records[3].role, Role::ProgressIndicator);
  EXPECT_EQ(access.records[3].label, "Game");
  // The disabled state comes from the enclosing scope, not from an argument of the row; the chart
  // painted outside it stays enabled.
  EXPECT_FALSE(access.records[3].enabled);
  ASSERT_TRUE(access.records[3].value.has_value());
  EXPECT_NEAR(*access.records[3].value, 187.4 / 240.0, 1e-6);
}

}  // namespace
}  // namespace tarlumen::app::kit
