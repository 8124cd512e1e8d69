// The painting and layout layer: colour conversion at the painter boundary, stroke placement,
// region layouts, and widget responses on a headless toolkit context.
#include <gtest/gtest.h>

#include "theme/palette.hpp"
#include "ui/colour.hpp"
#include "ui/recording_painter.hpp"
#include "ui/ui.hpp"
#include "ui_headless.hpp"

namespace tarlumen::app::ui {
namespace {

using theme::Colour;

// Each channel is divided by alpha and rounded: 64 at alpha 128 is 64 * 255 / 128 = 127.5, so 128,
// and 10 at alpha 100 is 25.5, so 26. Zero alpha has no quotient and gives all zeros.
TEST(UiColour, PremultipliedBecomesStraightOnce) {
  struct Case {
    Colour premultiplied;
    Colour straight;
  };
  const Case cases[] = {
      {{211, 250, 113, 255}, {211, 250, 113, 255}},  // opaque: unchanged
      {{0, 0, 0, 0}, {0, 0, 0, 0}},                  // transparent
      {{9, 9, 9, 0}, {0, 0, 0, 0}},                  // no alpha: nothing to show
      {{64, 32, 0, 128}, {128, 64, 0, 128}},
      {{1, 1, 1, 1}, {255, 255, 255, 1}},
      {{200, 10, 0, 100}, {255, 26, 0, 100}},        // channel above alpha is clamped
  };
  for (const Case& c : cases) {
    // The casts to int make a failure print numbers; an 8-bit channel would be streamed as a
    // character.
    EXPECT_EQ(to_straight(c.premultiplied), c.straight)
        << int(c.premultiplied.r) << "," << int(c.premultiplied.g) << "," << int(c.premultiplied.a);
  }
  // Red goes into the lowest byte and alpha into the highest, which is ImGui's default packed
  // order.
  EXPECT_EQ(pack_rgba({0x11, 0x22, 0x33, 0x44}), 0x44332211U);
}

TEST(UiColour, FadedPaletteColoursKeepTheirHue) {
  // A colour at N % is scale_colour(c, N / 100): converted back, the hue survives within rounding.
  const theme::Palette p = theme::Palette::for_theme(Theme::Dark);
  for (Colour c : {p.accent_fill, p.error, p.accent2, p.text_muted}) {
    // A lower factor leaves fewer steps per channel: at 0.25 full alpha becomes 64, one step there
    // is worth 255 / 64, about 4 straight steps, and the tolerance is 4 + 1 = 5.
    for (float f : {0.9F, 0.5F, 0.25F, 0.1F}) {
      const Colour faded = theme::scale_colour(c, f);
      const Colour back = to_straight(faded);
      // 8-bit premultiplied channels lose about 1 / f steps of the straight value.
      const int tolerance = static_cast<int>(1.0F / f) + 1;
      EXPECT_NEAR(back.r, c.r, tolerance) << f;
      EXPECT_NEAR(back.g, c.g, tolerance) << f;
      EXPECT_NEAR(back.b, c.b, tolerance) << f;
      EXPECT_EQ(back.a, faded.a);
    }
  }
}

// A stroke of width 2 moves its centre line by 1. The corner radius moves with the edge, 12 to 11
// inside and 13 outside, so the rounded corners stay concentric with the rectangle.
TEST(UiPainter, StrokesInsideAndOutsideMoveTheCentreLineByHalfTheWidth) {
  const Rect r{{10, 10}, {110, 50}};
  EXPECT_EQ(stroke_path(r, 12, 2, StrokeKind::Middle), (StrokePath{r, 12}));
  EXPECT_EQ(stroke_path(r, 12, 2, StrokeKind::Inside), (StrokePath{{{11, 11}, {109, 49}}, 11}));
  EXPECT_EQ(stroke_path(r, 12, 2, StrokeKind::Outside), (StrokePath{{{9, 9}, {111, 51}}, 13}));
  // Half of 3 taken from a radius of 0 would be -1.5; the radius stops at zero.
  EXPECT_EQ(stroke_path(r, 0, 3, StrokeKind::Inside).radius, 0.0F);
}

// Opacity scales all four channels, as premultiplied colours need: 0xd3fa71 is 211, 250, 113, 255
// and at half becomes 106, 125, 57, 128. Fills and strokes are faded alike.
TEST(UiPainter, OpacityFadesEveryRecordedColour) {
  RecordingPainter p;
  p.set_opacity(0.5F);
  p.rect_filled({{0, 0}, {1, 1}}, 0, Colour::rgb(0xd3fa71));
  p.rect_stroke({{0, 0}, {1, 1}}, 0, {1, Colour::rgb(0xffffff)}, StrokeKind::Inside);
  EXPECT_EQ(p.shapes[0].colour, (Colour{106, 125, 57, 128}));
  EXPECT_EQ(p.shapes[1].stroke.colour, (Colour{128, 128, 128, 128}));
}

// Pure layout: no toolkit context, shapes recorded.
struct Layouts : ::testing::Test {
  RecordingPainter painter;
  // Regions made in one test draw into the same painter, so their shapes add up in drawing order.
  // The expected positions below follow from the default 200 x 100 rectangle.
  Ui make(Layout layout, Rect rect = {{0, 0}, {200, 100}}) { return Ui(nullptr, painter, rect, layout); }
};

// Across the stacking direction a 40 px item in 200 px starts at 0, (200 - 40) / 2 = 80 or 200 -
// 40 = 160.
TEST_F(Layouts, TopDownStacksWithSpacingAndAlignsAcross) {
  struct Case {
    Align align;
    float x;
  };
  for (const Case c : {Case{Align::Min, 0}, Case{Align::Center, 80}, Case{Align::Max, 160}}) {
    Ui ui = make(Layout::top_down(c.align));
    const Rect a = ui.allocate_exact_size({40, 20}).rect;
    const Rect b = ui.allocate_exact_size({40, 30}).rect;
    EXPECT_EQ(a, Rect::from_min_size({c.x, 0}, {40, 20}));
    EXPECT_EQ(b, Rect::from_min_size({c.x, 28}, {40, 30}));  // 8 px between items
    EXPECT_EQ(ui.min_rect(), (Rect{{c.x, 0}, {c.x + 40, 58}}));
    // The gap before the next item is already taken off: 100 - 58 - 8 leaves 34. The full width
    // stays available whatever the alignment.
    EXPECT_EQ(ui.available_size(), (Vec2{200, 100 - 58 - 8}));
  }
}

TEST_F(Layouts, LeftToRightAndRightToLeftRows) {
  Ui ltr = make(Layout::left_to_right(Align::Center));
  EXPECT_EQ(ltr.allocate_exact_size({30, 20}).rect, Rect::from_min_size({0, 40}, {30, 20}));
  EXPECT_EQ(ltr.allocate_exact_size({10, 10}).rect, Rect::from_min_size({42, 45}, {10, 10}));  // 12 px apart
  EXPECT_EQ(ltr.available_width(), 200 - 52 - 12);

  Ui rtl = make(Layout::right_to_left());
  // Mirrored placement: the first item ends at 200, the second starts at 170 - 12 - 10 = 148, and
  // the space left ends one gap before that.
  EXPECT_EQ(rtl.allocate_exact_size({30, 20}).rect, Rect::from_min_size({170, 0}, {30, 20}));
  EXPECT_EQ(rtl.allocate_exact_size({10, 10}).rect, Rect::from_min_size({148, 0}, {10, 10}));
  EXPECT_EQ(rtl.available_width(), 148 - 12);
}

// Plain centring would put the item at 50 + (36 - 96) / 2 = 20, over whatever lies above the row.
// The offset stops at the row's top, and the row ends at 50 + 96 = 146.
TEST_F(Layouts, AnItemTallerThanItsRowStartsAtTheRowTopAndTheRowGrows) {
  // A choice of stacked segments (96 px) in a 36-px settings row must not reach above it.
  Ui ui = make(Layout::top_down());
  ui.add_space(50);
  Rect item;
  const Rect row = ui.horizontal([&](Ui& r) { item = r.allocate_exact_size({80, 96}).rect; }, 36.0F).rect;
  EXPECT_EQ(item.min.y, 50.0F);
  EXPECT_EQ(row.min.y, 50.0F);
  EXPECT_EQ(row.max.y, 146.0F);
  // The cursor is the bare bottom of the row; the gap to the next item is not part of it.
  EXPECT_EQ(ui.cursor().y, 146.0F);  // what follows goes below it
}

TEST_F(Layouts, ExactSizeIsKeptEvenWhenLargerThanTheSpaceLeft) {
  Ui ui = make(Layout::top_down());
  ui.add_space(90);
  const Rect r = ui.allocate_exact_size({300, 50}).rect;
  EXPECT_EQ(r, Rect::from_min_size({0, 90}, {300, 50}));
  // The item ends at 140 in a region of 100, so the plain difference would be below zero.
  EXPECT_EQ(ui.available_size().y, 0.0F);  // never negative
}

TEST_F(Layouts, SpaceAndCustomSpacing) {
  Ui ui = make(Layout::top_down());
  ui.set_spacing({0, 4});
  ui.add_space(10);  // before the first item: no spacing added
  EXPECT_EQ(ui.allocate_exact_size({10, 10}).rect.min.y, 10);
  ui.add_space(6);
  // Added space comes on top of the spacing and does not replace it: the first item ends at 20, so
  // the second starts at 30.
  EXPECT_EQ(ui.allocate_exact_size({10, 10}).rect.min.y, 20 + 6 + 4);
}

TEST_F(Layouts, NestedRegionsAllocateWhatTheyUsed) {
  Ui ui = make(Layout::top_down());
  const Response row = ui.scope(Layout::left_to_right(), [](Ui& r) {
    r.allocate_exact_size({20, 10});
    r.allocate_exact_size({20, 16});
  });
  // The scope takes the extent of its items, not the region's: 20 + 12 + 20 wide and as high as
  // the taller one. The next item therefore starts at 16 + 8 = 24.
  EXPECT_EQ(row.rect, (Rect{{0, 0}, {52, 16}}));
  EXPECT_EQ(ui.allocate_exact_size({5, 5}).rect.min, (Vec2{0, 24}));

  // A right-to-left scope inside a top-down region fills from the right edge.
  Ui outer = make(Layout::top_down());
  const Response right = outer.scope(Layout::right_to_left(), [](Ui& r) { r.allocate_exact_size({20, 10}); });
  EXPECT_EQ(right.rect, Rect::from_min_size({180, 0}, {20, 10}));

  // A fixed-size child takes exactly its size whatever it holds.
  Ui sized_parent = make(Layout::left_to_right());
  const Response sized = sized_parent.scope_sized({64, 40}, Layout::top_down(), [](Ui& c) {
    EXPECT_EQ(c.max_rect(), Rect::from_min_size({0, 0}, {64, 40}));
    c.allocate_exact_size({10, 10});
  });
  EXPECT_EQ(sized.rect, Rect::from_min_size({0, 0}, {64, 40}));
}

// With no height given the row is 36 px: items of 10 and 20 start at 13 and 8, and the item after
// the row at 36 + 8 = 44.
TEST_F(Layouts, HorizontalRowCentresItemsInItsHeight) {
  Ui ui = make(Layout::top_down());
  const Response row = ui.horizontal([](Ui& r) {
    EXPECT_EQ(r.allocate_exact_size({10, 10}).rect, Rect::from_min_size({0, 13}, {10, 10}));
    EXPECT_EQ(r.allocate_exact_size({10, 20}).rect, Rect::from_min_size({22, 8}, {10, 20}));
  });
  EXPECT_EQ(row.rect, (Rect{{0, 0}, {32, 36}}));
  EXPECT_EQ(ui.allocate_exact_size({1, 1}).rect.min.y, 44);
}

TEST_F(Layouts, LabelsWrapInTopDownRegionsAndNotInRows) {
  Ui ui = make(Layout::top_down(), {{0, 0}, {80, 200}});
  const Response r = ui.label("twenty characters ok", Family::Regular, 16, Colour::rgb(0xffffff));
  // The recording painter's measure ignores word breaks: 20 code points of 8 px make 160 px, so
  // two rows of 80. Breaking at words would need three.
  EXPECT_EQ(r.rect.size(), (Vec2{80, 2 * 16 * 1.2F}));  // 10 code points of 8 px per row
  Ui row = make(Layout::left_to_right(), {{0, 0}, {80, 200}});
  EXPECT_EQ(row.label("twenty characters ok", Family::Regular, 16, Colour::rgb(0xffffff)).rect.width(), 160);
  // A wrapped label is still one shape holding the whole text, so two labels make two shapes.
  ASSERT_EQ(painter.of_kind(ShapeKind::Text).size(), 2U);
  EXPECT_EQ(painter.of_kind(ShapeKind::Text)[0].text, "twenty characters ok");
}

TEST_F(Layouts, DisabledRegionPaintsAtHalfOpacity) {
  Ui ui = make(Layout::top_down());
  ui.disabled(true, [](Ui& d) {
    EXPECT_FALSE(d.enabled());
    d.painter().rect_filled({{0, 0}, {1, 1}}, 0, Colour::rgb(0xffffff));
  });
  // Both the flag and the opacity belong to the scope: the second rectangle, drawn after it, has
  // full colour again.
  EXPECT_TRUE(ui.enabled());
  ui.painter().rect_filled({{0, 0}, {1, 1}}, 0, Colour::rgb(0xffffff));
  EXPECT_EQ(painter.shapes[0].colour, (Colour{128, 128, 128, 128}));
  EXPECT_EQ(painter.shapes[1].colour, Colour::rgb(0xffffff));
}

// Responses need the toolkit: a headless context with mouse and keys.
struct Responses : ::testing::Test {
  testing::HeadlessUi h;
  Response last;
  bool disabled = false;
  // The region starts at 10, 10, so the button covers 10 to 50 both ways. Its id stays the same
  // between frames, which lets a press in one frame be matched with the release in a later one.
  void frame() {
    h.frame([this](Ui& ui) {
      ui.disabled(disabled, [this](Ui& d) { last = d.allocate_exact_size({40, 40}, Sense::Focus, "button"); });
    }, {{10, 10}, {300, 300}});
  }
};

TEST_F(Responses, HoverPressAndClickOnce) {
  h.mouse(30, 30, false);
  frame();
  // A second frame is needed because ImGui finds the window under the pointer from the windows of
  // the frame before, and the first frame has none.
  frame();
  EXPECT_TRUE(last.hovered);
  EXPECT_FALSE(last.clicked);
  h.mouse(30, 30, true);
  frame();
  EXPECT_TRUE(last.pressed);
  EXPECT_FALSE(last.clicked);
  h.mouse(30, 30, false);
  // The click comes with the release, while the pointer is still on the button, and lasts one
  // frame.
  frame();
  EXPECT_TRUE(last.clicked);
  frame();
  EXPECT_FALSE(last.clicked);
  h.mouse(200, 200, false);
  frame();
  EXPECT_FALSE(last.hovered);
}

TEST_F(Responses, DisabledWidgetsReportNoClick) {
  disabled = true;
  h.mouse(30, 30, false);
  frame();
  h.mouse(30, 30, true);
  frame();
  h.mouse(30, 30, false);
  frame();
  EXPECT_FALSE(last.clicked);
}

// The mouse is in physical pixels and the button in logical ones: at zoom 2 its right edge lies at
// 100, between the two positions tried.
TEST_F(Responses, ZoomScalesWhatIsSensed) {
  h.context.set_zoom(2.0F);
  h.mouse(95, 95, false);  // logical 47.5: inside 10..50
  frame();
  frame();
  EXPECT_TRUE(last.hovered);
  h.mouse(105, 105, false);  // logical 52.5: outside
  frame();
  EXPECT_FALSE(last.hovered);
}

TEST_F(Responses, TabFocusesShowsOurRingAndEnterActivates) {
  Response second;
  // Asks for a ring on both widgets in each frame; only the focused one may get it. The painter is
  // cleared per frame, so the count below is that of the last frame.
  const auto two = [&] {
    h.frame([&](Ui& ui) {
      last = ui.allocate_exact_size({40, 40}, Sense::Focus, "first");
      ui.allocate_exact_size({40, 40}, Sense::Hover);  // not focusable
      second = ui.allocate_exact_size({40, 40}, Sense::Focus, "second");
      ui.focus_ring(last, 12);
      ui.focus_ring(second, 12);
    });
  };
  h.mouse(-100, -100, false);
  two();
  EXPECT_FALSE(last.focused);
  EXPECT_TRUE(h.painter.of_kind(ShapeKind::RectStroke).empty());
  // Each key is held for one frame and released for the next, because ImGui sees a new press when
  // a key goes from up to down.
  h.key(testing::HeadlessUi::kTab, true);
  two();
  h.key(testing::HeadlessUi::kTab, false);
  two();
  EXPECT_TRUE(last.focused);
  EXPECT_FALSE(second.focused);
  const auto rings = h.painter.of_kind(ShapeKind::RectStroke);
  ASSERT_EQ(rings.size(), 1U);
  // The ring's path runs 1 px outside the widget, so its radius is 12 + 1 = 13 to stay parallel to
  // the corners.
  EXPECT_EQ(rings[0].rect, last.rect.expand(1));
  EXPECT_EQ(rings[0].radius, 13);
  EXPECT_EQ(rings[0].stroke_kind, StrokeKind::Outside);
  EXPECT_EQ(rings[0].stroke.width, h.context.read([](const ToolkitState& s) {
    return s.active_style().visuals.selection_outline.width;
  }));

  h.key(testing::HeadlessUi::kTab, true);
  two();
  h.key(testing::HeadlessUi::kTab, false);
  two();
  EXPECT_FALSE(last.focused);
  EXPECT_TRUE(second.focused);

  // Arrow keys do not move focus.
  h.key(testing::HeadlessUi::kUp, true);
  two();
  h.key(testing::HeadlessUi::kUp, false);
  two();
  EXPECT_TRUE(second.focused);

  h.key(testing::HeadlessUi::kEnter, true);
  two();
  // A key activates when it goes down, unlike the mouse, which clicks on release.
  EXPECT_TRUE(second.clicked);
  h.key(testing::HeadlessUi::kEnter, false);
  two();
  EXPECT_FALSE(second.clicked);

  // Space activates too, and Shift+Tab goes back.
  h.key(testing::HeadlessUi::kSpace, true);
  two();
  EXPECT_TRUE(second.clicked);
  h.key(testing::HeadlessUi::kSpace, false);
  two();
  EXPECT_FALSE(second.clicked);
  ImGui::GetIO().KeyShift = true;
  h.key(testing::HeadlessUi::kTab, true);
  two();
  h.key(testing::HeadlessUi::kTab, false);
  ImGui::GetIO().KeyShift = false;
  two();
  EXPECT_TRUE(last.focused);
}

TEST_F(Responses, ScrollAreaMovesItsContentWithTheWheel) {
  Response row2;
  float gap = 0;
  const auto draw = [&] {
    h.frame([&](Ui& ui) {
      gap = ui.spacing().y;
      ui.allocate_exact_size({10, 20});
      ui.scroll_area("list", {200, 100}, [&](Ui& list) {
        for (int i = 0; i < 30; ++i) {
          const Response r = list.allocate_exact_size({180, 30}, Sense::Click, "row" + std::to_string(i));
          if (i == 2) row2 = r;
        }
      });
      // Thirty rows of 30 px are far higher than the area, yet the item after it is placed by the
      // area's fixed 100 px.
      EXPECT_EQ(ui.allocate_exact_size({10, 10}).rect.min.y, 20 + gap + 100 + gap);  // the area is exactly its size
    });
  };
  h.mouse(-10, -10, false);
  draw();
  const float top = row2.rect.min.y;
  EXPECT_FLOAT_EQ(top, 20 + gap + 2 * (30 + gap));
  h.mouse(50, top + 10, false);
  draw();
  draw();
  EXPECT_TRUE(row2.hovered);
  // A negative wheel value scrolls down in ImGui, so the rows move up.
  ImGui::GetIO().MouseWheel = -3.0F;  // over the area: it scrolls
  draw();
  ImGui::GetIO().MouseWheel = 0.0F;
  draw();
  draw();
  EXPECT_LT(row2.rect.min.y, top - 30);
  EXPECT_FALSE(row2.hovered);  // another row is under the pointer now
}

}  // namespace
}  // namespace tarlumen::app::ui
