// Widgets of the interface kit, headless: sizes, colours per state, layout thresholds,
// keyboard and click behaviour, recorded shapes and accessibility records.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "kit/widgets/access.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/header.hpp"
#include "kit/widgets/labels.hpp"
#include "kit/widgets/meters.hpp"
#include "kit/widgets/setting_rows.hpp"
#include "kit/widgets/toggles.hpp"
#include "kit_harness.hpp"

namespace tarlumen::app {
namespace {

using kit::Colour;
using theme::Palette;
using ui::Rect;
using ui::ShapeKind;
using ui::Vec2;

// NaN stands in for a size, level or fraction that could not be computed. It compares unequal to
// everything, itself included, so the tests check the finite result a function gives for it and
// never compare against it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Returns copies of the text shapes whose string equals the whole of text, in paint order. The
// copies stay usable after the painter has recorded another frame. Since the match is exact, a
// label that was cut with an ellipsis is not found under its full text.
std::vector<ui::Shape> texts_with(const ui::RecordingPainter& p, std::string_view text) {
  std::vector<ui::Shape> out;
  for (const ui::Shape& s : p.shapes) {
    if (s.kind == ShapeKind::Text && s.text == text) out.push_back(s);
  }
  return out;
}

// ---- Buttons -------------------------------------------------------------------------------------

TEST(IconButton, SizeFollowsLabelIconHintAndMinimumWidth) {
  // Works out the size from widths alone, without a painter. The width is label + 32, plus 26 for
  // an icon, plus the hint + 20, and the minimum width applies only if it is larger: 40 + 26 + 30
  // + 20 + 32 = 148, which a minimum of 300 overrides. The height is 44, or 36 for a small or a
  // secondary button.
  struct Case {
    const char* what;
    kit::IconButton button;
    // Measured text widths in pixels, handed in separately from the strings of the button. That is
    // why the label "x" can count as 40 px wide, and why the empty label leaves just the 32 px of
    // padding.
    float label, hint;
    Vec2 want;
  };
  const Case cases[] = {
      {"primary", {std::nullopt, "x", 0.0F, std::nullopt, false, false}, 40.0F, 0.0F, {72.0F, 44.0F}},
      {"small primary", {std::nullopt, "x", 0.0F, std::nullopt, false, true}, 40.0F, 0.0F, {72.0F, 36.0F}},
      {"secondary ignores small", {std::nullopt, "x", 0.0F, std::nullopt, true, true}, 40.0F, 0.0F, {72.0F, 36.0F}},
      {"secondary", {std::nullopt, "x", 0.0F, std::nullopt, true, false}, 40.0F, 0.0F, {72.0F, 36.0F}},
      {"icon and hint", {"Enter", "x", 0.0F, theme::Icon::play, false, false}, 40.0F, 30.0F, {40.0F + 26.0F + 30.0F + 20.0F + 32.0F, 44.0F}},
      {"minimum width wins", {"Enter", "x", 300.0F, theme::Icon::play, false, false}, 40.0F, 30.0F, {300.0F, 44.0F}},
      {"minimum width smaller", {std::nullopt, "x", 50.0F, std::nullopt, false, false}, 40.0F, 0.0F, {72.0F, 44.0F}},
      {"NaN minimum ignored", {std::nullopt, "x", kNaN, std::nullopt, false, false}, 40.0F, 0.0F, {72.0F, 44.0F}},
      {"empty label", {std::nullopt, "", 0.0F, std::nullopt, false, false}, 0.0F, 0.0F, {32.0F, 44.0F}},
  };
  // Exact comparison works here because the sums are whole numbers that a float holds without
  // rounding.
  for (const Case& c : cases) EXPECT_EQ(kit::icon_button_size(c.button, c.label, c.hint), c.want) << c.what;
}

// Hovering moves the fill a tenth of the way to the content colour and pressing a fifth. Against
// the black content of high contrast, 0xffc800 is (255, 200, 0), so pressed gives 255 × 0.8 = 204
// and 200 × 0.8 = 160. Pressed is tested before hovered, since a held button is normally under the
// pointer too.
TEST(IconButton, PrimaryFillMixesTowardsOnAccent) {
  struct Case {
    Theme theme;
    bool hovered, pressed;
    Colour want;
  };
  const Case cases[] = {
      {Theme::Dark, false, false, Colour::rgb(0xd3fa71)},
      {Theme::Dark, true, false, {192, 228, 105, 255}},
      {Theme::Dark, false, true, {174, 205, 96, 255}},
      {Theme::Dark, true, true, {174, 205, 96, 255}},  // pressed wins
      {Theme::HighContrast, false, false, Colour::rgb(0xffc800)},
      {Theme::HighContrast, true, false, {230, 180, 0, 255}},  // 229.5 rounds up
      {Theme::HighContrast, false, true, {204, 160, 0, 255}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kit::primary_fill(Palette::for_theme(c.theme), c.hovered, c.pressed), c.want)
        << static_cast<int>(c.theme) << " hovered " << c.hovered << " pressed " << c.pressed;
  }
  const Palette p = Palette::for_theme(Theme::Light);
  // Only alpha matters at rest: the outlined button lets the background through, whatever its
  // colour channels hold. With both states set, pressed wins, as it does for the primary fill.
  EXPECT_EQ(kit::outlined_fill(p, false, false).a, 0);
  EXPECT_EQ(kit::outlined_fill(p, true, false), p.raised);
  EXPECT_EQ(kit::outlined_fill(p, true, true), p.accent_soft);
  // Outside 0..1 the mix saturates per channel; NaN gives a defined colour, not undefined behaviour.
  const Colour from{10, 200, 250, 255}, to{250, 10, 0, 255};
  // Traced for a factor of 2: 10 + 240 × 2 = 490 is held at 255, 200 − 190 × 2 = −180 at 0, and
  // 250 − 250 × 2 = −250 at 0. A factor of −1 runs past the other end, so each of the three
  // channels lands on the opposite limit. Alpha is 255 in both colours and stays there, for NaN as
  // well.
  EXPECT_EQ(kit::mix_towards(from, to, 2.0), (Colour{255, 0, 0, 255}));
  EXPECT_EQ(kit::mix_towards(from, to, -1.0), (Colour{0, 255, 255, 255}));
  EXPECT_EQ(kit::mix_towards(from, to, std::numeric_limits<double>::quiet_NaN()), (Colour{0, 0, 0, 255}));
}

TEST(IconButton, PaintsFillsOutlinesHintPillAndAccessibility) {
  testing_kit::Harness h(Theme::HighContrast);
  // The recorder is not handed to the harness or to the widgets, so it has to exist before the
  // frame whose records are wanted.
  kit::AccessRecorder access;
  const Palette p = Palette::for_theme(Theme::HighContrast);
  ui::Response primary;
  ui::Response secondary;
  // Draws the primary button first and the secondary second. The indices into the recorded shapes
  // below depend on this order, so a widget added in between would shift them.
  const auto body = [&](ui::Ui& ui) {
    primary = kit::icon_button(ui, {"Enter", "Start", 0.0F, theme::Icon::play, false, false});
    secondary = kit::icon_button(ui, {std::nullopt, "Back", 0.0F, std::nullopt, true, false});
  };
  h.frame(body);
  // The recording painter measures 8 px per code point at 16 px and 6.5 at 13 px.
  EXPECT_EQ(primary.rect.size(), (Vec2{40.0F + 26.0F + 32.5F + 20.0F + 32.0F, 44.0F}));
  // Shapes come back in paint order, so index 0 is the primary button and index 1 the secondary.
  // The assertion on the count stops the test before an index could run past the end.
  const auto fills = h.painter.of_kind(ShapeKind::RectFilled);
  ASSERT_GE(fills.size(), 2U);
  EXPECT_EQ(fills[0].colour, p.accent_fill);
  EXPECT_EQ(fills[0].radius, 12.0F);
  EXPECT_EQ(fills[1].colour.a, 0);  // resting secondary: transparent
  const auto strokes = h.painter.of_kind(ShapeKind::RectStroke);
  // Exactly two outlines: the primary button has none of its own, so the first belongs to its hint
  // pill and the second to the secondary button.
  ASSERT_EQ(strokes.size(), 2U);
  // The hint pill: 22 px high, radius 6, 1 px of black content at 50 % (alpha 128).
  EXPECT_EQ(strokes[0].rect.height(), 22.0F);
  EXPECT_EQ(strokes[0].radius, 6.0F);
  EXPECT_EQ(strokes[0].stroke.colour, (Colour{0, 0, 0, 128}));
  // The secondary outline in high contrast: 1.5 px of white, inside.
  EXPECT_EQ(strokes[1].stroke, (theme::Stroke{1.5F, Colour::rgb(0xffffff)}));
  EXPECT_EQ(strokes[1].stroke_kind, ui::StrokeKind::Inside);
  ASSERT_NE(access.find("Start"), nullptr);
  EXPECT_EQ(access.find("Start")->role, kit::Role::Button);

  // Hovered and pressed secondary.
  h.mouse(secondary.rect.center(), false);
  h.frame(body);
  h.frame(body);
  EXPECT_EQ(h.painter.of_kind(ShapeKind::RectFilled)[1].colour, p.raised);
  h.mouse(secondary.rect.center(), true);
  h.frame(body);
  EXPECT_TRUE(secondary.pressed);
  EXPECT_EQ(h.painter.of_kind(ShapeKind::RectFilled)[1].colour, p.accent_soft);
}

// The first frame is needed to learn the id that focus() takes, and the second to paint with the
// focus in place. After that the test separates two things: which widget holds the focus, and
// whether the ring is drawn.
TEST(IconButton, FocusRingAndKeyboardActivation) {
  testing_kit::Harness h;
  int clicks = 0;
  ui::Response r;
  const auto body = [&](ui::Ui& ui) {
    r = kit::icon_square_button(ui, theme::Icon::chevron_left, "Back");
    if (r.clicked) ++clicks;
  };
  h.frame(body);
  EXPECT_EQ(r.rect.size(), (Vec2{36.0F, 36.0F}));
  h.focus(r.id);
  h.frame(body);
  ASSERT_TRUE(r.focused);
  const auto strokes = h.painter.of_kind(ShapeKind::RectStroke);
  // The button's own outline comes first and the ring second. The ring sits 1 px out on every
  // side, so the 36 px button gets a 38 px ring, stroked outwards so that it does not cover the
  // outline.
  ASSERT_EQ(strokes.size(), 2U);
  EXPECT_EQ(strokes[1].rect, r.rect.expand(1.0F));
  EXPECT_EQ(strokes[1].radius, 13.0F);
  EXPECT_EQ(strokes[1].stroke_kind, ui::StrokeKind::Outside);
  EXPECT_EQ(strokes[1].stroke.width, 2.0F);
  // No ring while the window itself has no focus.
  h.window_focused = false;
  h.frame(body);
  EXPECT_TRUE(r.focused);
  EXPECT_EQ(h.painter.of_kind(ShapeKind::RectStroke).size(), 1U);
  h.window_focused = true;
  // The key list belongs to this one frame. Counting clicks, rather than noting that one happened,
  // would show a key press that was answered twice.
  h.frame(body, {shell::Key::Space});
  EXPECT_EQ(clicks, 1);
  h.frame(body, {shell::Key::Enter});
  EXPECT_EQ(clicks, 2);
}

TEST(IconButton, DisabledRegionDimsAndReportsNoClick) {
  testing_kit::Harness h;
  bool clicked = false;
  ui::Response r;
  const auto body = [&](ui::Ui& ui) {
    ui.disabled(true, [&](ui::Ui& off) {
      r = kit::icon_button(off, {std::nullopt, "Go", 0.0F, std::nullopt, false, false});
      // Accumulates, because a click is played over several frames and r holds only the latest
      // one. A click reported in an earlier frame would otherwise be lost.
      clicked = clicked || r.clicked;
    });
  };
  h.frame(body);
  h.click(r.rect.center(), body);
  EXPECT_FALSE(clicked);
  // The opaque fill is drawn at half strength: 255 × 0.5 = 127.5, rounded up to 128.
  EXPECT_EQ(h.painter.of_kind(ShapeKind::RectFilled)[0].colour.a, 128);
}

// Two "Delete" buttons and two "Guide tones" switches in one region: each one answers its own
// clicks, with or without an explicit id, and an explicit id stays with its row when the row
// before it goes away.
TEST(WidgetIds, RepeatedLabelsInOneRegionAreEachClickable) {
  testing_kit::Harness h;
  std::array<int, 2> deleted{};
  std::array<bool, 2> on{};
  std::array<ui::Response, 2> buttons;
  std::array<ui::Response, 2> switches;
  // Both passes use the same labels in the same parent and give no id, which is the case where two
  // widgets could end up sharing one. Counters and switch states are kept per index so that a
  // click answered by the wrong twin shows up.
  const auto body = [&](ui::Ui& ui) {
    for (std::size_t i = 0; i < 2; ++i) {
      buttons[i] = kit::icon_button(ui, {std::nullopt, "Delete", 0.0F, std::nullopt, true, false});
      if (buttons[i].clicked) ++deleted[i];
      switches[i] = kit::toggle_switch(ui, on[i], "Guide tones");
    }
  };
  h.frame(body);
  EXPECT_NE(buttons[0].id, buttons[1].id);
  EXPECT_NE(switches[0].id, switches[1].id);
  // The clicks alternate between the buttons, so the counts must come out uneven, 1 and 2. Equal
  // counts, or 2 and 1, would mean that a click reached the other button.
  h.click(buttons[1].rect.center(), body);
  h.click(buttons[0].rect.center(), body);
  h.click(buttons[1].rect.center(), body);
  EXPECT_EQ(deleted, (std::array<int, 2>{1, 2}));
  h.click(switches[1].rect.center(), body);
  EXPECT_EQ(on, (std::array<bool, 2>{false, true}));
  h.click(switches[0].rect.center(), body);
  EXPECT_EQ(on, (std::array<bool, 2>{true, true}));

  // Rows with explicit ids, and rows scoped by their key: the second row keeps its ids when
  // the first is no longer drawn.
  const auto row_ids = [&](bool both) {
    std::array<ui::Id, 2> ids{};
    h.frame([&](ui::Ui& ui) {
      if (both) kit::icon_button(ui, {std::nullopt, "Delete", 0.0F, std::nullopt, true, false}, "song-7");
      ids[0] = kit::icon_button(ui, {std::nullopt, "Delete", 0.0F, std::nullopt, true, false}, "song-9").id;
      ui.id_scope("song-9", [&](ui::Ui& row) { ids[1] = kit::toggle_switch(row, on[0], "Guide tones").id; });
    });
    return ids;
  };
  // Either call may run first, because the ids must not depend on what earlier frames drew. An id
  // that changed here would lose the focus or a press in progress when a row disappears.
  EXPECT_EQ(row_ids(true), row_ids(false));
}

// A button inside a clickable row takes its own clicks and hover whether the row registers
// before it or after it; the rest of the row clicks the row.
TEST(WidgetIds, AWidgetInsideAClickableRowTakesItsOwnPointer) {
  // Each order gets a fresh harness and fresh counters, so nothing from the first pass can hide a
  // failure in the second.
  for (const bool row_first : {true, false}) {
    SCOPED_TRACE(row_first ? "row first" : "button first");
    testing_kit::Harness h;
    int row_clicks = 0;
    int button_clicks = 0;
    bool button_hovered = false;
    // Two corners here, but a corner and a size for the button. The button spans x 360 to 396 and
    // y 38 to 74, wholly inside the row, so a point on the button lies in both rectangles and the
    // hit test has to choose.
    const ui::Rect row_rect{{20.0F, 20.0F}, {420.0F, 92.0F}};
    const ui::Rect button_rect = ui::Rect::from_min_size({360.0F, 38.0F}, {36.0F, 36.0F});
    const auto body = [&](ui::Ui& ui) {
      const auto row = [&] {
        if (ui.allocate_rect(row_rect, ui::Sense::Focus, "row").clicked) ++row_clicks;
      };
      if (row_first) row();
      const ui::Response b = ui.allocate_rect(button_rect, ui::Sense::Focus, "button");
      // Overwritten on every pass, so after the click it tells whether the button was hovered in
      // the last frame, with the row under the same pointer.
      button_hovered = b.hovered;
      if (b.clicked) ++button_clicks;
      if (!row_first) row();
    };
    h.frame(body);
    h.click(button_rect.center(), body);
    EXPECT_EQ(button_clicks, 1);
    EXPECT_EQ(row_clicks, 0);
    EXPECT_TRUE(button_hovered);
    // Still inside the row but far left of the button, which starts at x = 360. The button count
    // must stay at 1 while the row gets its first click.
    h.click({60.0F, 50.0F}, body);
    EXPECT_EQ(button_clicks, 1);
    EXPECT_EQ(row_clicks, 1);
  }
}

// ---- Segmented toggle ---------------------------------------------------------------------------

TEST(SegmentedToggle, LayoutThresholds) {
  struct Case {
    float available, min_width;
    bool horizontal;
    Vec2 size;
  };
  const Case cases[] = {
      {234.0F, 0.0F, true, {234.0F, 36.0F}},  {233.0F, 0.0F, false, {233.0F, 96.0F}},
      {250.0F, 0.0F, true, {250.0F, 36.0F}},  {600.0F, 0.0F, true, {282.0F, 36.0F}},
      {600.0F, 420.0F, true, {420.0F, 36.0F}}, {300.0F, 420.0F, true, {300.0F, 36.0F}},
  };
  for (const Case& c : cases) {
    const kit::SegmentLayout l = kit::segmented_layout(c.available, 60.0F, c.min_width);
    EXPECT_EQ(l.horizontal, c.horizontal) << c.available;
    EXPECT_EQ(l.size, c.size) << c.available << " min " << c.min_width;
  }
  // The 3 px inset runs round all the segments: the third starts at 3 + 2 × 30 = 63, and its width
  // is 233 − 6 = 227.
  const auto vertical = kit::segment_rects(Rect::from_min_size({0.0F, 0.0F}, {233.0F, 96.0F}), false);
  EXPECT_EQ(vertical[2], Rect::from_min_size({3.0F, 63.0F}, {227.0F, 30.0F}));
}

// The arrows of a frame are summed before the result is held to 0..2. From 0, one left and two
// rights give 0 − 1 + 2 = 1; holding after each press could have given 2. No selection counts as
// index 0, and a frame without arrows gives no candidate, which is different from a candidate
// equal to the current index.
TEST(SegmentedToggle, ArrowCandidates) {
  struct Case {
    std::optional<int> current;
    int left, right;
    std::optional<int> want;
  };
  const Case cases[] = {
      {0, 0, 2, 2}, {2, 0, 1, 2}, {0, 1, 0, 0}, {std::nullopt, 0, 1, 1}, {1, 3, 0, 0}, {1, 0, 0, std::nullopt}, {0, 1, 2, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kit::arrow_candidate(c.current, c.left, c.right), c.want)
        << c.current.value_or(-1) << " L" << c.left << " R" << c.right;
  }
  // Activation steps to the next option and wraps from the last to the first. Unlike the arrows,
  // which start from index 0 when nothing is selected, it then picks the first option itself.
  EXPECT_EQ(kit::activation_candidate(2), 0);
  EXPECT_EQ(kit::activation_candidate(0), 1);
  EXPECT_EQ(kit::activation_candidate(std::nullopt), 0);
}

// Holds a segmented toggle together with the value it edits. The toggle writes through to value,
// and the closure from body() captures this, so the fixture must stay in place and outlive the
// frames it is used in; a copy would carry a toggle still tied to the original.
struct ToggleFixture {
  // Holds the option's own number, 10, 20 or 30, and not its index. It starts at the last option,
  // "Hard", and is declared before toggle, whose initialiser refers to it.
  std::uint8_t value = 30;
  ui::Response r;
  kit::SegmentedToggle toggle{"Difficulty", value, {{{10, "Easy"}, {20, "Medium"}, {30, "Hard"}}}, 0.0F};
  // Every call makes a new closure over the same fixture, so frames drawn with separate calls
  // still share value and r.
  std::function<void(ui::Ui&)> body() {
    return [this](ui::Ui& ui) { r = toggle.show(ui); };
  }
};

TEST(SegmentedToggle, ClicksOnBoundaryInsetAndSelectedSegment) {
  testing_kit::Harness h;
  kit::AccessRecorder access;
  ToggleFixture t;
  // The region starts at the origin, so the click positions below can be read as offsets within
  // the toggle.
  const Rect region{{0.0F, 0.0F}, {600.0F, 400.0F}};
  h.frame(t.body(), {}, region);
  // Widest label "Medium" is 48 px: (48 + 32) × 3 + 6 = 246 wide, segments 80 px from x = 3.
  ASSERT_EQ(t.r.rect.size(), (Vec2{246.0F, 36.0F}));
  EXPECT_EQ(access.find("Difficulty: Hard")->role, kit::Role::RadioGroup);

  // The segments cover 3 to 83, 83 to 163 and 163 to 243. The shared edge x = 83 must choose
  // exactly one, and the expected value 10 shows that it is the left one.
  h.click({83.0F, 18.0F}, t.body(), region);  // the boundary of segments 0 and 1
  EXPECT_EQ(t.value, 10);
  // r comes from the last frame of the click, the one in which the value changes. The
  // accessibility record of that frame already names the new option.
  EXPECT_TRUE(t.r.changed);
  ASSERT_NE(access.find("Difficulty: Easy"), nullptr);
  EXPECT_TRUE(access.find("Difficulty: Easy")->value_changed);

  // The inset belongs to the toggle's rectangle but to no segment, so a click there must not be
  // rounded to the nearest option.
  h.click({1.5F, 18.0F}, t.body(), region);  // in the 3 px inset
  EXPECT_EQ(t.value, 10);
  EXPECT_FALSE(t.r.changed);

  // Choosing the selected option again reports no change, so callers that act on changed do no
  // work for it.
  h.click({40.0F, 18.0F}, t.body(), region);  // the selected one again
  EXPECT_EQ(t.value, 10);
  EXPECT_FALSE(t.r.changed);

  h.click({200.0F, 18.0F}, t.body(), region);
  EXPECT_EQ(t.value, 30);
}

TEST(SegmentedToggle, KeyboardCountsPressesOfTheFrame) {
  testing_kit::Harness h;
  ToggleFixture t;
  t.value = 10;
  h.frame(t.body());
  h.focus(t.r.id);
  h.frame(t.body());
  ASSERT_TRUE(t.r.focused);
  // Two presses in one frame count as two steps, 10 to 30, so quick key presses are not lost when
  // frames are slow. A further press at the end leaves the value alone and reports no change.
  h.frame(t.body(), {shell::Key::Right, shell::Key::Right});
  EXPECT_EQ(t.value, 30);
  EXPECT_TRUE(t.r.changed);
  h.frame(t.body(), {shell::Key::Right});
  EXPECT_EQ(t.value, 30);
  EXPECT_FALSE(t.r.changed);
  EXPECT_TRUE(t.r.focused);  // the arrows do not move focus away
  h.frame(t.body(), {shell::Key::Space});  // activation at the third option wraps to the first
  EXPECT_EQ(t.value, 10);
  h.frame(t.body(), {shell::Key::Left});
  EXPECT_EQ(t.value, 10);
  EXPECT_FALSE(t.r.changed);
  // A value outside the options counts as index 0 for the arrows, so one press to the right lands
  // on index 1, which is 20.
  t.value = 99;  // matches no option
  h.frame(t.body(), {shell::Key::Right});
  EXPECT_EQ(t.value, 20);
}

TEST(SegmentedToggle, PaintsSelectedAndHoveredSegments) {
  testing_kit::Harness h;
  ToggleFixture t;
  const Palette p = Palette::for_theme(Theme::Dark);
  h.frame(t.body());
  // The pointer is over "Easy" while "Hard" is selected, so the hovered and the selected fill
  // appear in the same frame and can be told apart.
  h.mouse(Vec2{40.0F, 18.0F}, false);
  h.frame(t.body());
  h.frame(t.body());
  const auto fills = h.painter.of_kind(ShapeKind::RectFilled);
  ASSERT_EQ(fills.size(), 3U);  // bar, hovered segment 0, selected segment 2
  EXPECT_EQ(fills[0].colour, p.input);
  EXPECT_EQ(fills[1].colour, p.raised);
  EXPECT_EQ(fills[2].colour, p.accent_fill);
  EXPECT_EQ(fills[2].radius, 9.0F);
  const auto hard = texts_with(h.painter, "Hard");
  ASSERT_EQ(hard.size(), 1U);
  EXPECT_EQ(hard[0].family, theme::Family::Semibold);
  EXPECT_EQ(hard[0].colour, p.on_accent);
  EXPECT_EQ(texts_with(h.painter, "Easy")[0].family, theme::Family::Regular);
}

// ---- Setting rows ---------------------------------------------------------------------------------

TEST(SettingToggleRow, CompactBelow620AndLabelClickFlipsOnce) {
  struct Case {
    float width;
    bool compact;
  };
  for (const Case c : {Case{619.0F, true}, Case{620.0F, false}}) {
    testing_kit::Harness h;
    kit::AccessRecorder access;
    bool value = false;
    int flips = 0;
    const Rect region{{0.0F, 0.0F}, {c.width, 400.0F}};
    const auto body = [&](ui::Ui& ui) {
      // The row returns true in the frame in which the value flips. Counting those frames shows a
      // click that was reported twice even if the value ended up right.
      if (kit::setting_toggle_row(ui, "Metronome", "Clicks on every beat", value, true)) ++flips;
    };
    h.frame(body, {}, region);
    ASSERT_NE(access.find("Metronome"), nullptr);
    // A copy, because the rectangle is still needed after the label click has run more frames and
    // recorded more widgets.
    const kit::AccessInfo sw = *access.find("Metronome");
    EXPECT_EQ(sw.role, kit::Role::Switch);
    // Compact: switch first in the row; wide: after the 280 px label column and 16 px.
    EXPECT_EQ(sw.rect.min.x, c.compact ? 0.0F : 296.0F) << c.width;
    const auto desc = texts_with(h.painter, "Clicks on every beat");
    ASSERT_EQ(desc.size(), 1U);
    EXPECT_EQ(desc[0].rect.min.x, c.compact ? 0.0F : 296.0F) << c.width;

    const auto label = texts_with(h.painter, "Metronome");
    ASSERT_EQ(label.size(), 1U);
    // The label takes clicks for the switch. If both answered the same click, the value would flip
    // twice and be back at false.
    h.click(label[0].rect.center(), body, region);
    EXPECT_TRUE(value) << c.width;
    EXPECT_EQ(flips, 1) << c.width;
    h.click(sw.rect.center(), body, region);
    EXPECT_FALSE(value) << c.width;
    EXPECT_EQ(flips, 2) << c.width;
  }
}

TEST(SettingToggleRow, DisabledRowNeitherFlipsNorDimsItsDescription) {
  testing_kit::Harness h;
  bool value = true;
  bool toggled = false;
  const Palette p = Palette::for_theme(Theme::Dark);
  // The row stands to the left of ||, so it is drawn in every frame. With the operands swapped,
  // the row would no longer be drawn once toggled was true.
  const auto body = [&](ui::Ui& ui) { toggled = kit::setting_toggle_row(ui, "Monitor", "Hear yourself", value, false) || toggled; };
  h.frame(body);
  const auto label = texts_with(h.painter, "Monitor");
  ASSERT_EQ(label.size(), 1U);
  h.click(label[0].rect.center(), body);
  EXPECT_TRUE(value);
  EXPECT_FALSE(toggled);
  // The label fades to half strength with the disabled switch, while the description keeps its
  // full muted colour and stays readable.
  EXPECT_EQ(texts_with(h.painter, "Monitor")[0].colour, theme::scale_colour(p.text, 0.5F));
  EXPECT_EQ(texts_with(h.painter, "Hear yourself")[0].colour, p.text_muted);
}

// The content width is the smaller of the requested and the available width, less 24 and less the
// outline on both sides: 200 − 24 − 2 × 1 = 174, and 173 with a 1.5 px outline. A NaN request
// falls back to the available width, and 10 − 26 = −16 is raised to 0.
TEST(IconTextField, ContentWidthFromRequestAvailableAndOutline) {
  EXPECT_EQ(kit::text_field_content_width(300.0F, 200.0F, 1.0F), 174.0F);
  EXPECT_EQ(kit::text_field_content_width(300.0F, 200.0F, 1.5F), 173.0F);
  EXPECT_EQ(kit::text_field_content_width(kNaN, 200.0F, 1.0F), 174.0F);
  EXPECT_EQ(kit::text_field_content_width(100.0F, 200.0F, 1.0F), 74.0F);
  EXPECT_EQ(kit::text_field_content_width(10.0F, 200.0F, 1.0F), 0.0F);
  testing_kit::Harness h(Theme::HighContrast);
  std::string buffer;
  ui::Response r;
  h.frame([&](ui::Ui& ui) {
    ui.scope_sized({200.0F, 60.0F}, ui::Layout::top_down(),
                   [&](ui::Ui& col) { r = kit::icon_text_field(col, "library_search", theme::Icon::search, buffer, "Search", 300.0F); });
  });
  // The 200 px column limits the 300 px request, and the high contrast outline makes the content
  // 173 px wide. The returned rectangle is another 26 px narrower, so r does not cover the whole
  // field.
  EXPECT_EQ(r.rect.width(), 147.0F);
}

TEST(ThemedSlider, SnapsToStepAndFormatsItsValue) {
  float v = 0.5F;
  // The slider keeps a reference to v: the direct assignment below changes the text it formats,
  // and the keys change v in turn.
  kit::Slider s{v, 0.5F, 2.0F, 0.1F, "", "\xc3\x97", 1, "ui_scale"};
  // Steps are counted from the minimum: (1.26 − 0.5) / 0.1 = 7.6, rounded to 8, gives 0.5 + 0.8 =
  // 1.3. Results are held to the range, and NaN gives 0.5, here both the minimum and the current
  // value.
  EXPECT_FLOAT_EQ(kit::slider_snap(s, 1.26F), 1.3F);
  EXPECT_FLOAT_EQ(kit::slider_snap(s, 9.0F), 2.0F);
  EXPECT_FLOAT_EQ(kit::slider_snap(s, kNaN), 0.5F);
  v = 1.5F;
  // Russian writes the decimal separator as a comma. The escaped bytes are the UTF-8 form of the
  // multiplication sign.
  EXPECT_EQ(kit::slider_value_text(s, Language::Ru), "1,5\xc3\x97");
  EXPECT_EQ(kit::slider_value_text(s, Language::En), "1.5\xc3\x97");
  testing_kit::Harness h;
  ui::Response r;
  const auto body = [&](ui::Ui& ui) { r = kit::themed_slider(ui, s, Language::En); };
  h.frame(body);
  h.focus(r.id);
  h.frame(body);
  // Both presses of the frame count, 1.5 + 2 × 0.1. The comparison allows for rounding, because a
  // tenth has no exact binary form.
  h.frame(body, {shell::Key::Right, shell::Key::Right});
  EXPECT_FLOAT_EQ(v, 1.7F);
  EXPECT_TRUE(r.changed);
}

// ---- Toggle switch, play button, dots, list rows ---------------------------------------------

TEST(ToggleSwitch, FlipsInTheClickFrame) {
  testing_kit::Harness h;
  kit::AccessRecorder access;
  const Palette p = Palette::for_theme(Theme::Dark);
  bool on = false;
  std::vector<bool> changed;
  ui::Response r;
  const auto body = [&](ui::Ui& ui) {
    r = kit::toggle_switch(ui, on, "Guide tones");
    changed.push_back(r.changed);
  };
  h.frame(body);
  ASSERT_EQ(r.rect.size(), (Vec2{44.0F, 24.0F}));
  // Drops the entry of the layout frame, so the list holds exactly the frames of the click. The
  // change is reported in the last of the three.
  changed.clear();
  h.click(r.rect.center(), body);
  EXPECT_EQ(changed, (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(on);
  // The click frame already paints the new state and reports it.
  const auto track = h.painter.of_kind(ShapeKind::RectFilled);
  ASSERT_EQ(track.size(), 1U);
  EXPECT_EQ(track[0].colour, p.accent_fill);
  EXPECT_TRUE(h.painter.of_kind(ShapeKind::RectStroke).empty());
  const auto knob = h.painter.of_kind(ShapeKind::CircleFilled);
  ASSERT_EQ(knob.size(), 1U);
  // The knob's centre is 12 px from the right end and its radius is 9, which leaves a gap of 3 px,
  // the same as above and below it in the 24 px track.
  EXPECT_EQ(knob[0].centre, (Vec2{r.rect.max.x - 12.0F, r.rect.center().y}));
  EXPECT_EQ(knob[0].radius, 9.0F);
  EXPECT_EQ(knob[0].colour, p.on_accent);
  EXPECT_EQ(access.records.back().selected, true);
  EXPECT_TRUE(access.records.back().value_changed);
  h.click(r.rect.center(), body);
  EXPECT_FALSE(on);
  EXPECT_EQ(h.painter.of_kind(ShapeKind::CircleFilled)[0].colour, p.text_muted);
  EXPECT_EQ(h.painter.of_kind(ShapeKind::RectStroke).size(), 1U);  // off: outlined
}

// Paints straight into a recorder with the state given as arguments, off and focused, so no frame
// or input is needed. The ring is 26 px high with radius 13, fully rounded like the track, and at
// 2.5 px wider than the 2 px ring of the default harness theme.
TEST(ToggleSwitch, FocusRingAndHighContrastOutline) {
  ui::RecordingPainter painter;
  const kit::Look hc = kit::look_of(Theme::HighContrast);
  kit::paint_toggle_switch(painter, Rect::from_min_size({0.0F, 0.0F}, {44.0F, 24.0F}), false, true, hc);
  const auto strokes = painter.of_kind(ShapeKind::RectStroke);
  ASSERT_EQ(strokes.size(), 2U);
  EXPECT_EQ(strokes[0].stroke, (theme::Stroke{1.5F, Colour::rgb(0xffffff)}));
  EXPECT_EQ(strokes[1].rect, Rect::from_min_size({-1.0F, -1.0F}, {46.0F, 26.0F}));
  EXPECT_EQ(strokes[1].radius, 13.0F);
  EXPECT_EQ(strokes[1].stroke.width, 2.5F);
}

TEST(PaintedRows, PlayCircleDotsAndListRows) {
  const Palette p = Palette::for_theme(Theme::Dark);
  ui::RecordingPainter painter;
  kit::paint_play_circle(painter, Rect::from_min_size({0.0F, 0.0F}, {48.0F, 36.0F}), true, false, {1.0F, p.border_strong}, p);
  const auto circle = painter.of_kind(ShapeKind::CircleFilled);
  ASSERT_EQ(circle.size(), 1U);
  EXPECT_EQ(circle[0].centre, (Vec2{24.0F, 18.0F}));
  // Half the shorter side, 36 / 2, so the circle stays inside a rectangle that is not square. The
  // glyph size follows the radius and not the rectangle.
  EXPECT_EQ(circle[0].radius, 18.0F);
  EXPECT_EQ(painter.of_kind(ShapeKind::Text)[0].size, 0.9F * 18.0F);

  // A row height of 20 gives 20 × 0.16 = 3.2. The same ratio would give 16 for a height of 100 and
  // 0.8 for 5, which the limits turn into 5 and 2.
  EXPECT_FLOAT_EQ(kit::difficulty_dot_radius(20.0F), 3.2F);
  EXPECT_EQ(kit::difficulty_dot_radius(100.0F), 5.0F);
  EXPECT_EQ(kit::difficulty_dot_radius(5.0F), 2.0F);
  // The recorder keeps adding shapes until it is cleared, so the circles of the play button would
  // otherwise be counted among the dots.
  painter.shapes.clear();
  kit::difficulty_dots(painter, Rect::from_min_size({0.0F, 0.0F}, {100.0F, 20.0F}), 3, p);
  const auto filled = painter.of_kind(ShapeKind::CircleFilled);
  const auto outlined = painter.of_kind(ShapeKind::CircleStroke);
  ASSERT_EQ(filled.size(), 3U);
  ASSERT_EQ(outlined.size(), 2U);
  // The step between centres is two radii plus a 3 px gap: 6.4 + 3 = 9.4. The outlined dots use a
  // radius smaller by half a pixel, 3.2 − 0.5 = 2.7, as their stroke extends beyond the radius.
  EXPECT_FLOAT_EQ(filled[1].centre.x - filled[0].centre.x, 9.4F);
  EXPECT_FLOAT_EQ(outlined[0].radius, 2.7F);

  painter.shapes.clear();
  const Rect row = Rect::from_min_size({0.0F, 0.0F}, {300.0F, 56.0F});
  kit::paint_list_row(painter, row, true, true, p);
  EXPECT_TRUE(painter.of_kind(ShapeKind::Polyline).empty());  // no separator under a selected row
  // The second fill is the marker of the selected row: 3 px wide at the left edge, and 12 px short
  // of the 56 px row at top and bottom.
  EXPECT_EQ(painter.of_kind(ShapeKind::RectFilled)[1].rect, (Rect{{0.0F, 12.0F}, {3.0F, 44.0F}}));
  painter.shapes.clear();
  kit::paint_list_row(painter, row, false, false, p);
  ASSERT_EQ(painter.of_kind(ShapeKind::Polyline).size(), 1U);
  EXPECT_EQ(painter.of_kind(ShapeKind::Polyline)[0].points, (std::vector<Vec2>{{12.0F, 56.0F}, {288.0F, 56.0F}}));
}

// ---- Meters -----------------------------------------------------------------------------------------

TEST(LevelMeter, LitAndPeakSegments) {
  struct Case {
    float level;
    int lit;
  };
  for (const Case c : {Case{-70.0F, 0}, Case{-60.0F, 0}, Case{-30.0F, 7}, Case{0.0F, 14}, Case{6.0F, 14}, Case{kNaN, 0}}) {
    EXPECT_EQ(kit::meter_lit_count(c.level), c.lit) << c.level;
  }
  struct Peak {
    float peak;
    int segment;
  };
  for (const Peak c : {Peak{0.5F, 13}, Peak{0.0F, 0}, Peak{kNaN, 0}, Peak{std::numeric_limits<float>::infinity(), 0},
                       Peak{1.0F, 14}}) {
    EXPECT_EQ(kit::meter_peak_segment(c.peak), c.segment) << c.peak;
  }
  EXPECT_EQ(kit::meter_bar_width(200.0F), 120.0F);
  EXPECT_EQ(kit::meter_bar_width(1000.0F), 320.0F);
}

TEST(LevelMeter, PaintsSegmentsPeakColourAndThreshold) {
  const Palette p = Palette::for_theme(Theme::Dark);
  struct Case {
    // The initialiser gives the peak as a linear amplitude first, then the level in dB, a flag and
    // the threshold in dB. Swapping the first two would still compile.
    kit::LevelMeter meter;
    std::vector<int> lit;
    Colour on;
  };
  // In the first case the level lights 0 to 6, and the peak adds segment 13 counted from 1, index
  // 12, on its own. A peak of 0.001 is −60 dB, the bottom of the scale, so it lights nothing. A
  // peak of 1.0 turns every lit segment to the error colour.
  const Case cases[] = {
      {{0.5F, -30.0F, false, 0.0F}, {0, 1, 2, 3, 4, 5, 6, 12}, p.accent2},
      {{0.001F, -60.0F, false, 0.0F}, {}, p.accent2},
      {{1.0F, 0.0F, false, 0.0F}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, p.error},
  };
  for (const Case& c : cases) {
    ui::RecordingPainter painter;
    kit::paint_level_meter(painter, {0.0F, 0.0F}, 320.0F, c.meter, p);
    const auto segs = painter.of_kind(ShapeKind::RectFilled);
    ASSERT_EQ(segs.size(), 14U);
    std::vector<int> lit;
    for (int k = 0; k < 14; ++k) {
      if (segs[static_cast<std::size_t>(k)].colour != p.border) {
        lit.push_back(k);
        EXPECT_EQ(segs[static_cast<std::size_t>(k)].colour, c.on);
      }
    }
    EXPECT_EQ(lit, c.lit) << c.meter.level;
    // Fourteen segments have 13 gaps of 3 px, 39 in all; what remains is shared equally, and one
    // step is a segment plus a gap.
    EXPECT_FLOAT_EQ(segs[1].rect.min.x - segs[0].rect.min.x, (320.0F - 39.0F) / 14.0F + 3.0F);
  }
  ui::RecordingPainter painter;
  kit::paint_level_meter(painter, {0.0F, 0.0F}, 200.0F, {0.1F, -20.0F, true, -45.0F}, p);
  const auto marker = painter.of_kind(ShapeKind::Polyline);
  ASSERT_EQ(marker.size(), 1U);
  // The bar starts at x = 32, and −45 dB lies a quarter of the way from −60 to 0, so the marker is
  // 200 / 4 = 50 px further on.
  EXPECT_EQ(marker[0].points[0], (Vec2{32.0F + 50.0F, 8.0F + 10.0F - 7.0F}));
  EXPECT_EQ(marker[0].stroke, (theme::Stroke{1.5F, p.warning}));
  ASSERT_EQ(painter.of_kind(ShapeKind::ConvexFilled).size(), 1U);
  // The literal is split because a hexadecimal escape takes every hex digit that follows it, and
  // the digits of 20 would become part of the last byte.
  EXPECT_EQ(texts_with(painter, "\xe2\x88\x92" "20 dBFS").size(), 1U);

  testing_kit::Harness h;
  kit::AccessRecorder access;
  ui::Response row;
  // A NaN threshold means no marker, and the row is then 20 px high; a real one adds 8 px. One
  // recorder covers both passes, so the last record is from the pass with a threshold. Its NaN
  // level is announced as a dash instead of a number.
  for (const float threshold : {kNaN, -45.0F}) {
    h.frame([&](ui::Ui& ui) {
      ui.scope_sized({200.0F, 100.0F}, ui::Layout::top_down(), [&](ui::Ui& col) {
        kit::level_meter_row(col, 0.5F, kNaN, true, threshold);
        row.rect = col.min_rect();
      });
    });
    EXPECT_EQ(row.rect.size(), (Vec2{248.0F, std::isnan(threshold) ? 20.0F : 28.0F}));
  }
  ASSERT_FALSE(access.records.empty());
  EXPECT_EQ(access.records.back().role, kit::Role::Meter);
  EXPECT_EQ(access.records.back().label, "\xe2\x80\x94 dBFS");
}

TEST(ProgressBar, FillKnobAndHighContrastBorder) {
  const Palette p = Palette::for_theme(Theme::Dark);
  const Rect bar = Rect::from_min_size({0.0F, 0.0F}, {300.0F, 6.0F});
  struct Case {
    float fraction;
    std::optional<float> fill_right;
  };
  // A fraction of 0.01 would give a fill of 3 px, so it is widened to the bar's height of 6, which
  // leaves room for both rounded ends. Zero and NaN draw no fill at all, and 1.5 stops at the full
  // 300.
  for (const Case c : {Case{0.0F, std::nullopt}, Case{0.01F, 6.0F}, Case{0.5F, 150.0F}, Case{1.5F, 300.0F},
                       Case{kNaN, std::nullopt}}) {
    ui::RecordingPainter painter;
    kit::paint_progress_bar(painter, bar, c.fraction, false, p);
    const auto fills = painter.of_kind(ShapeKind::RectFilled);
    EXPECT_EQ(fills[0].colour, p.border);
    EXPECT_EQ(fills[0].radius, 3.0F);
    ASSERT_EQ(fills.size(), c.fill_right ? 2U : 1U) << c.fraction;
    if (c.fill_right) {
      EXPECT_EQ(fills[1].rect.max.x, *c.fill_right) << c.fraction;
    }
    EXPECT_TRUE(painter.of_kind(ShapeKind::RectStroke).empty());
  }
  ui::RecordingPainter painter;
  kit::paint_progress_bar(painter, bar, 0.0F, true, Palette::for_theme(Theme::HighContrast));
  EXPECT_EQ(painter.of_kind(ShapeKind::RectStroke).size(), 1U);
  const auto knob = painter.of_kind(ShapeKind::CircleFilled);
  ASSERT_EQ(knob.size(), 1U);
  // At fraction 0 the knob's centre is held 3 px in from the end, half the bar's height. With a
  // radius of 6 it reaches beyond the 6 px bar above and below.
  EXPECT_EQ(knob[0].centre, (Vec2{3.0F, 3.0F}));
  EXPECT_EQ(knob[0].radius, 6.0F);

  testing_kit::Harness h;
  kit::AccessRecorder access;
  h.frame([&](ui::Ui& ui) { kit::progress_bar(ui, 1.7F, "Hold the note"); });
  ASSERT_NE(access.find("Hold the note"), nullptr);
  // The accessible value is limited in the same way as the painted one, so 1.7 is reported as
  // complete.
  EXPECT_EQ(access.find("Hold the note")->value, 1.0);
  EXPECT_EQ(access.find("Hold the note")->role, kit::Role::ProgressIndicator);
}

// ---- Labels, chips, tags ---------------------------------------------------------------------------

// A title read from a file may hold line breaks; the one-line texts (the cell of a list, the
// title block, the screen title) draw it on one row, the breaks as spaces, cut or not.
TEST(Labels, OneLineTextsTurnLineBreaksIntoSpaces) {
  // A carriage return followed by a line feed becomes one space, and each break on its own becomes
  // one as well. The break at the end is replaced too, not trimmed, hence the trailing space.
  EXPECT_EQ(kit::one_line("Song\nTitle\r\nPart\rTwo\n"), "Song Title Part Two ");
  testing_kit::Harness h;
  const Colour c = Palette::for_theme(Theme::Dark).text;
  h.frame([&](ui::Ui& ui) {
    kit::elided_text(ui.painter(), ui::Rect::from_min_size({0.0F, 0.0F}, {400.0F, 20.0F}), 10.0F, "Short\nsong",
                     {theme::Family::Regular, 16.0F}, c);
    kit::elided_text(ui.painter(), ui::Rect::from_min_size({0.0F, 0.0F}, {80.0F, 20.0F}), 10.0F,
                     "A\r\nlonger title", {theme::Family::Regular, 16.0F}, c);
    ui.scope_sized({400.0F, 60.0F}, ui::Layout::top_down(), [&](ui::Ui& col) {
      kit::title_body_block(col, "Title\nline", "Artist\r\nname");
    });
  });
  std::vector<std::string> drawn;
  for (const ui::Shape& t : h.painter.of_kind(ShapeKind::Text)) drawn.push_back(t.text);
  // The second text is "A longer title" after the replacement, 14 × 8 = 112 px. The 80 px hold ten
  // code points, nine of the text and the ellipsis, so the space after "longer" stays. Breaks have
  // to be replaced before measuring for this count to work.
  EXPECT_EQ(drawn, (std::vector<std::string>{"Short song", "A longer \xe2\x80\xa6", "Title line", "Artist name"}));
  ui::RecordingPainter painter;  // 16 px per code point at size 32
  // Five code points take 80 of the 96 px and pass uncut. The longer text needs 8 × 16 = 128, so
  // it keeps five and gives the sixth place to the ellipsis.
  EXPECT_EQ(kit::fit_with_ellipsis(painter, {theme::Family::Bold, 32.0F}, "ab\ncd", 96.0F), "ab cd");
  EXPECT_EQ(kit::fit_with_ellipsis(painter, {theme::Family::Bold, 32.0F}, "ab\ncdefg", 96.0F), "ab cd\xe2\x80\xa6");
}

TEST(Labels, TruncateWrapAndBlockSizes) {
  testing_kit::Harness h;
  ui::Rect block;
  h.frame([&](ui::Ui& ui) {
    ui.scope_sized({100.0F, 300.0F}, ui::Layout::top_down(), [&](ui::Ui& col) {
      kit::title_body_block(col, "A very long title that does not fit", "And a long body line as well");
      // Read before the muted label is added, so the rectangle covers the title and body alone:
      // 20.4 + 16.8 + 2 = 39.2 px.
      block = col.min_rect();
      kit::muted_label(col, "A long muted text that wraps onto several lines");
    });
  });
  EXPECT_FLOAT_EQ(block.height(), 17.0F * 1.2F + 14.0F * 1.2F + 2.0F);
  const auto texts = h.painter.of_kind(ShapeKind::Text);
  ASSERT_EQ(texts.size(), 3U);
  // The title and the body are each cut to one line within the 100 px column. The third text, the
  // muted label, is the one that wraps.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(texts[static_cast<std::size_t>(i)].text.ends_with("\xe2\x80\xa6")) << texts[static_cast<std::size_t>(i)].text;
    EXPECT_LE(texts[static_cast<std::size_t>(i)].rect.width(), 100.0F);
    EXPECT_FLOAT_EQ(texts[static_cast<std::size_t>(i)].rect.height(), texts[static_cast<std::size_t>(i)].size * 1.2F);
  }
  EXPECT_GT(texts[2].rect.height(), 14.0F * 1.2F * 2.0F);  // wrapped
  EXPECT_EQ(texts[2].colour, Palette::for_theme(Theme::Dark).text_muted);

  h.frame([&](ui::Ui& ui) {
    // Inside a horizontal layout the heading must stay on one line, 18 × 1.2 = 21.6 px high. The
    // negative argument to big_value just has to get through the frame.
    ui.horizontal([&](ui::Ui& row) { kit::section_title(row, "A heading in a row"); });
    kit::big_value(ui, -5.0F, "87%", "Accuracy", Palette::for_theme(Theme::Dark));
  });
  EXPECT_FLOAT_EQ(texts_with(h.painter, "A heading in a row")[0].rect.height(), 18.0F * 1.2F);
  // 100 − (48 + 19.2) = 32.8, half 16.4 → 16.40625 on the 1/32 grid.
  EXPECT_FLOAT_EQ(kit::big_value_top_space(48.0F, 19.2F), 16.40625F);
  // The texts need 120 px, more than the 100 available, so the space above is held at 0 instead of
  // turning negative.
  EXPECT_EQ(kit::big_value_top_space(80.0F, 40.0F), 0.0F);
}

TEST(Chips, SizesOfChipsAndTags) {
  testing_kit::Harness h;
  kit::AccessRecorder access;
  ui::Response empty_chip;
  ui::Response small_tag;
  h.frame([&](ui::Ui& ui) {
    // Without text a chip still keeps a full circle of 24 px, and a tag one of 22, so neither
    // collapses to its padding.
    empty_chip = kit::chip(ui, "", kit::ChipStyle::Strong);
    small_tag = kit::tag(ui, "");
  });
  EXPECT_EQ(empty_chip.rect.size(), (Vec2{24.0F, 24.0F}));
  EXPECT_FALSE(empty_chip.clicked);
  EXPECT_EQ(small_tag.rect.size(), (Vec2{22.0F, 22.0F}));
  const Palette p = Palette::for_theme(Theme::Dark);
  ui::RecordingPainter painter;
  // 40 px text: the pill is 48 px high (text + 8) and fully rounded.
  const Rect pill = kit::chip_text(painter, 10.0F, 50.0F, "big", {theme::Family::Semibold, 33.3333F}, kit::ChipStyle::Soft, p);
  // The font size is not exactly 100 / 3, so the line height is only close to 40, and the
  // comparison needs a tolerance.
  EXPECT_NEAR(pill.height(), 48.0F, 1e-3);
  EXPECT_NEAR(painter.of_kind(ShapeKind::RectFilled)[0].radius, 24.0F, 1e-3);
  EXPECT_EQ(painter.of_kind(ShapeKind::RectFilled)[0].colour, p.accent_soft);
  painter.shapes.clear();
  kit::elided_text(painter, Rect{{0.0F, 0.0F}, {40.0F, 20.0F}}, 10.0F, "Bohemian Rhapsody", {theme::Family::Regular, 16.0F}, p.text);
  // The 40 px hold five code points of 8 px: four letters and the ellipsis.
  EXPECT_EQ(painter.of_kind(ShapeKind::Text)[0].text, "Bohe\xe2\x80\xa6");
}

TEST(Chips, IconLabelWrapsItsTextBesideTheGlyphInTheGivenColour) {
  testing_kit::Harness h;
  const Palette p = Palette::for_theme(Theme::Dark);
  const Rect region{{10.0F, 10.0F}, {210.0F, 400.0F}};
  h.frame([&](ui::Ui& ui) { kit::icon_label(ui, theme::Icon::triangle_alert, "Your vocal range is too narrow for this exercise", p.warning); },
          {}, region);
  const auto texts = h.painter.of_kind(ShapeKind::Text);
  ASSERT_EQ(texts.size(), 2u);  // the glyph, then the text
  const ui::Shape& text = texts[1];
  EXPECT_EQ(text.colour, p.warning);
  // The text starts after the 18 px glyph and an 8 px gap, which leaves 200 − 26 = 174 px. The
  // sentence is 48 × 8 = 384 px long, so it has to wrap inside that column rather than run past
  // the region.
  EXPECT_NEAR(text.rect.min.x, region.min.x + 18.0F + 8.0F, 0.5F);
  EXPECT_LE(text.rect.max.x, region.max.x + 0.5F);
  EXPECT_GT(text.rect.height(), 16.0F * 1.2F * 1.5F);  // more than one line
}

TEST(EmptyState, StartsLowAndReportsItsActionOnly) {
  testing_kit::Harness h;
  bool clicked = false;
  const auto body = [&](ui::Ui& ui) {
    ui.scope_sized({600.0F, 500.0F}, ui::Layout::top_down(), [&](ui::Ui& col) {
      // The widget call comes first in the expression, so it is drawn in each frame, and a click
      // seen in one frame is kept through the later ones.
      clicked = kit::empty_state(col, theme::Icon::music_notes, "No songs yet", std::string_view("Add folder")) || clicked;
    });
  };
  h.frame(body);
  const auto glyph = h.painter.of_kind(ShapeKind::Text)[0];
  EXPECT_EQ(glyph.family, theme::Family::Icons);
  // The glyph's text box need not be 40 px high, so the check takes the top of a 40 px square
  // centred in that box, expected 140 px down.
  EXPECT_FLOAT_EQ(glyph.rect.min.y + (glyph.rect.height() - 40.0F) / 2.0F, 140.0F);
  const auto button = texts_with(h.painter, "Add folder");
  ASSERT_EQ(button.size(), 1U);
  // The text lies within the button, so its centre serves as a click point without needing the
  // button's own rectangle.
  h.click(button[0].rect.center(), body);
  EXPECT_TRUE(clicked);
}

}  // namespace
}  // namespace tarlumen::app
