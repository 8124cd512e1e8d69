// The sidebar: compact threshold and its log, the result byte and its priority, the
// flexible gap, the compact look, the selected row, the product mark and the tuning fork.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/widgets/access.hpp"
#include "kit_harness.hpp"
#include "shell/sidebar.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::app {
namespace {

using shell::SidebarContext;
using theme::Palette;
using ui::Rect;
using ui::ShapeKind;
using ui::Vec2;

// The threshold is strict: exactly 900 points is still the wide layout. The test chains the two
// functions as a caller would, width from the edges first and then the decision, because the
// rounding happens in the first one and shifts where the threshold falls.
TEST(Sidebar, CompactBelow900Points) {
  struct Case {
    float left, right;
    bool compact;
  };
  // 899.99 times 32 is 28799.68, which rounds to 28800, so the width counts as a full 900 and
  // stays wide. 899.5 is already a multiple of 1/32 and stays below the limit.
  const Case cases[] = {
      {0.0F, 899.5F, true},
      {0.0F, 900.0F, false},
      {0.0F, 1280.0F / 1.5F, true},  // 1280 px at interface scale 1.5 is 853 points
      {0.0F, 1280.0F, false},
      {0.01F, 900.01F, false},  // both edges rounded to 1/32 first
      {0.0F, 899.99F, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::sidebar_compact(shell::sidebar_window_width(c.left, c.right)), c.compact) << c.right;
  }
  EXPECT_EQ(shell::sidebar_panel_width(true), 64.0F);
  EXPECT_EQ(shell::sidebar_panel_width(false), 208.0F);
}

TEST(Sidebar, LogsALayoutChangeOncePerCrossing) {
  testing::LogCapture capture;
  std::optional<bool> remembered;
  // The empty optional makes the first call count as a change, so records come from the first,
  // third and sixth widths; the repeats in between stay silent.
  for (const float w : {1000.0F, 1000.0F, 800.0F, 800.0F, 800.0F, 1000.0F}) shell::sidebar_layout(remembered, 0.0F, w);
  const auto records = capture.with_message("sidebar layout changed");
  ASSERT_EQ(records.size(), 3U);
  EXPECT_EQ(records[0].field("collapsed"), "false");
  EXPECT_EQ(records[1].field("collapsed"), "true");
  EXPECT_EQ(records[1].field("window_width"), "800");
  EXPECT_EQ(records[2].field("collapsed"), "false");
  EXPECT_EQ(records[0].target, "tarlumen_app::shell");
  // The caller owns the remembered state, and it must hold the last layout for the next call to
  // compare against.
  EXPECT_EQ(remembered, false);
}

// Draws the sidebar's contents without the surrounding panel. The fields are read anew in each
// frame, so a test changes ctx, current or region between frames and draws again. The region is
// the wide panel less its margins: 208 points less 12 on either side leaves 184, and 720 less 16
// above and below leaves 688.
struct SidebarFixture {
  testing_kit::Harness h{Theme::Dark, {1280.0F, 720.0F}};
  SidebarContext ctx{Palette::for_theme(Theme::Dark), Theme::Dark, Language::En, false};
  Rect region{{12.0F, 16.0F}, {196.0F, 704.0F}};
  SidebarEntry current = SidebarEntry::Home;
  std::optional<SidebarEntry> result;
  kit::AccessRecorder access;
  // The closure holds a pointer to the fixture, so the fixture must stay in place while a frame
  // runs. Each frame overwrites result, including with nullopt when no row reacts.
  std::function<void(ui::Ui&)> body() {
    return [this](ui::Ui& ui) { result = shell::sidebar_contents(ui, ctx, current); };
  }
  // Gives an empty rectangle for a label that was not drawn. Its centre would be the origin, so
  // check the width before clicking on it.
  Rect row(std::string_view label) {
    const kit::AccessInfo* a = access.find(label);
    return a != nullptr ? a->rect : Rect{};
  }
};

TEST(Sidebar, ClickedRowsGiveTheirResult) {
  SidebarFixture f;
  // A frame without input has to come first: it records the row rectangles that the clicks aim at,
  // and shows that drawing alone reports nothing.
  f.h.frame(f.body(), {}, f.region);
  EXPECT_EQ(f.result, std::nullopt);
  struct Case {
    const char* label;
    SidebarEntry want;
  };
  for (const Case c : {Case{"Home", SidebarEntry::Home}, Case{"Songs", SidebarEntry::Songs},
                       Case{"Tuner", SidebarEntry::Tuner}, Case{"Progress", SidebarEntry::Progress},
                       Case{"Settings", SidebarEntry::Settings}, Case{"Quit", SidebarEntry::Quit}}) {
    const Rect r = f.row(c.label);
    ASSERT_GT(r.width(), 0.0F) << c.label;
    f.h.click(r.center(), f.body(), f.region);
    EXPECT_EQ(f.result, c.want) << c.label;
  }
  // Clicking the item that is already open still reports it.
  f.current = SidebarEntry::Home;
  // The selected row must not swallow the click, since the caller decides what reopening the
  // current screen means.
  f.h.click(f.row("Home").center(), f.body(), f.region);
  EXPECT_EQ(f.result, SidebarEntry::Home);
}

// Rows are handled in drawing order and a later one overwrites the result of an earlier one. Each
// case pairs a focused row with a clicked row further down, so keeping the first reaction would
// fail.
TEST(Sidebar, LaterRowsWinWhenTwoReactInOneFrame) {
  // An earlier row activated from the keyboard and a later one clicked in the same frame.
  struct Case {
    const char* focused_key;
    const char* clicked;
    SidebarEntry want;
  };
  for (const Case c : {Case{"tarlumen_nav_0", "Settings", SidebarEntry::Settings},
                       Case{"tarlumen_nav_settings", "Quit", SidebarEntry::Quit},
                       Case{"tarlumen_nav_1", "Tuner", SidebarEntry::Tuner}}) {
    SidebarFixture f;
    ui::Id id = 0;
    // An id is computed inside a frame over the same region, so that the key gives the same id
    // here as it does when the sidebar draws the row.
    f.h.frame([&](ui::Ui& ui) { id = ui.make_id(c.focused_key); }, {}, f.region);
    f.h.frame(f.body(), {}, f.region);
    const Rect target = f.row(c.clicked);
    f.h.focus(id);
    // The pointer hovers, presses and releases in separate frames. Only the last frame carries
    // Enter as well, so the click completes and the focused row is activated in the same pass.
    f.h.mouse(target.center(), false);
    f.h.frame(f.body(), {}, f.region);
    f.h.mouse(target.center(), true);
    f.h.frame(f.body(), {}, f.region);
    f.h.mouse(target.center(), false);
    f.h.frame(f.body(), {shell::Key::Enter}, f.region);
    EXPECT_EQ(f.result, c.want) << c.focused_key << " + " << c.clicked;
  }
}

TEST(Sidebar, FlexibleGapPinsSettingsAndQuitToTheBottom) {
  SidebarFixture f;
  f.h.frame(f.body(), {}, f.region);
  EXPECT_FLOAT_EQ(f.row("Quit").max.y, f.region.max.y);
  EXPECT_FLOAT_EQ(f.row("Settings").max.y + 4.0F, f.row("Quit").min.y);
  // Too short: the gap stays 12 px and the rows run past the bottom.
  f.region.max.y = 300.0F;
  f.h.frame(f.body(), {}, f.region);
  // With the gap at its minimum of 12, the distance between the two rows is 29 points; the other
  // 17 are fixed spacing that does not shrink with the window.
  EXPECT_FLOAT_EQ(f.row("Settings").min.y - f.row("Progress").max.y, 12.0F + 4.0F + 1.0F + 8.0F + 4.0F);
  EXPECT_GT(f.row("Quit").max.y, 300.0F);
  // 688 less 300 less a fixed 105 leaves 283. With 200 the same sum is negative, so the minimum of
  // 12 applies.
  EXPECT_FLOAT_EQ(shell::sidebar_flexible_gap(688.0F, 300.0F), 283.0F);
  EXPECT_FLOAT_EQ(shell::sidebar_flexible_gap(200.0F, 300.0F), 12.0F);
}

TEST(Sidebar, CompactLayoutShowsIconsWithTooltipsOnly) {
  SidebarFixture f;
  // The contents follow this flag and do not work it out from the region, so the test sets both
  // the flag and a matching narrow region.
  f.ctx.compact = true;
  f.ctx.language = Language::Ru;
  f.region = {{12.0F, 16.0F}, {52.0F, 704.0F}};
  f.h.frame(f.body(), {}, f.region);
  for (const ui::Shape& s : f.h.painter.of_kind(ShapeKind::Text)) {
    EXPECT_EQ(s.family, theme::Family::Icons) << s.text;  // no name, no labels
    // The middle of a region from 12 to 52 is 32, so each icon is centred in the narrow column.
    EXPECT_FLOAT_EQ(s.rect.center().x, 32.0F);
  }
  const kit::AccessInfo* home = f.access.find("Главная");
  ASSERT_NE(home, nullptr) << "Russian label of Home";
  // With no label painted, the name survives only in the access information and the tooltip, so
  // both must carry the translated text.
  EXPECT_EQ(home->tooltip, "Главная");
  EXPECT_NE(f.access.find("Выход"), nullptr);
  EXPECT_NE(f.access.find("Настройки"), nullptr);
  for (const Language language : {Language::Ru, Language::En}) {  // the bottom rows speak the text table
    EXPECT_EQ(shell::sidebar_label(SidebarEntry::Settings, language), tr(language, Text::settings));
    EXPECT_EQ(shell::quit_label(language), tr(language, Text::quit_game));
  }
}

TEST(Sidebar, SelectedTunerRowPaintsTheForkInAccent) {
  SidebarFixture f;
  f.current = SidebarEntry::Tuner;
  f.h.frame(f.body(), {}, f.region);
  const Palette& p = f.ctx.palette;
  const Rect tuner = f.row("Tuner");
  EXPECT_EQ(f.access.find("Tuner")->selected, true);
  EXPECT_EQ(f.access.find("Quit")->selected, false);
  bool row_fill = false;
  bool bar = false;
  for (const ui::Shape& s : f.h.painter.of_kind(ShapeKind::RectFilled)) {
    if (s.rect == tuner && s.colour == p.accent_soft) row_fill = true;
    // The marker is 3 points wide and 20 high, flush with the row's left edge and centred on its
    // height.
    if (s.rect == Rect{{tuner.min.x, tuner.center().y - 10.0F}, {tuner.min.x + 3.0F, tuner.center().y + 10.0F}}) {
      bar = s.colour == p.accent;
    }
  }
  EXPECT_TRUE(row_fill);
  EXPECT_TRUE(bar);
  int fork_lines = 0;
  for (const ui::Shape& s : f.h.painter.of_kind(ShapeKind::Polyline)) {
    // Filtering by the row's height keeps out lines drawn elsewhere in the panel.
    if (s.points[0].y >= tuner.min.y && s.points[0].y <= tuner.max.y) {
      EXPECT_EQ(s.stroke.colour, p.accent);
      ++fork_lines;
    }
  }
  // Two prongs, ten pieces of the bend and one stem.
  EXPECT_EQ(fork_lines, 2 + 10 + 1);
  for (const ui::Shape& s : f.h.painter.of_kind(ShapeKind::Text)) {
    if (s.family == theme::Family::Icons) {
      // The fork is drawn from lines, not from the icon font, so the accent on it must leave the
      // font icons in the plain text colour.
      EXPECT_EQ(s.colour, p.text);
    }
  }
  EXPECT_EQ(f.h.painter.of_kind(ShapeKind::Text)[0].text, "Tarlumen");
}

TEST(Sidebar, LogoAndTuningForkGeometry) {
  ui::RecordingPainter painter;
  const theme::Colour c = theme::Colour::rgb(0xd3fa71);
  shell::paint_logo(painter, Rect::from_min_size({0.0F, 0.0F}, {26.0F, 26.0F}), c);
  const auto bars = painter.of_kind(ShapeKind::RectFilled);
  ASSERT_EQ(bars.size(), 5U);
  const float heights[] = {10.92F, 20.28F, 26.0F, 16.12F, 9.36F};
  for (int i = 0; i < 5; ++i) {
    const ui::Shape& b = bars[static_cast<std::size_t>(i)];
    // Five bars and four equal gaps split the width into nine parts of about 2.89, so bar i starts
    // at 2i parts: the middle one at about 11.56.
    EXPECT_NEAR(b.rect.width(), 26.0F / 9.0F, 1e-4);
    EXPECT_NEAR(b.rect.min.x, 2.0F * static_cast<float>(i) * 26.0F / 9.0F, 1e-4);
    EXPECT_NEAR(b.rect.height(), heights[i], 1e-4);
    EXPECT_NEAR(b.rect.center().y, 13.0F, 1e-4);
    EXPECT_EQ(b.radius, 1.0F);
  }
  // The painter keeps adding shapes, so the logo's must go before the icon's are counted.
  painter.shapes.clear();
  shell::paint_nav_icon(painter, Rect::from_min_size({0.0F, 0.0F}, {20.0F, 20.0F}), c);
  const auto lines = painter.of_kind(ShapeKind::Polyline);
  ASSERT_EQ(lines.size(), 13U);
  EXPECT_FLOAT_EQ(lines[0].stroke.width, 1.8F);
  EXPECT_FLOAT_EQ(lines[0].points[0].x, 6.0F);   // cx − g
  EXPECT_FLOAT_EQ(lines[1].points[0].x, 14.0F);  // cx + g
  EXPECT_FLOAT_EQ(lines[12].points[0].y, 10.4F + 4.0F);  // the stem starts under the bend
  // The stem stops 0.9 short of the edge, which is half the 1.8 stroke, so the stroke's thickness
  // stays inside the 20-point box.
  EXPECT_FLOAT_EQ(lines[12].points[1].y, 20.0F - 0.9F);
  EXPECT_EQ(painter.of_kind(ShapeKind::CircleFilled).size(), 2U + 10U + 1U);
}

}  // namespace
}  // namespace tarlumen::app

namespace tarlumen::app {
namespace {

TEST(Sidebar, WholePanelAtInterfaceScale) {
  testing::LogCapture capture;
  testing_kit::Harness h(Theme::Dark, {1280.0F, 720.0F});
  h.ctx.set_zoom(1.5F);
  std::optional<bool> remembered;
  // Starts with a value so that the nullopt checked below must have been written by the sidebar.
  std::optional<SidebarEntry> result = SidebarEntry::Home;
  kit::AccessRecorder access;
  const auto body = [&] {
    result = shell::sidebar(remembered, h.ctx, {{0.0F, 0.0F}, ui::screen_size(h.ctx)}, Language::En, SidebarEntry::Exercises);
  };
  h.bare_frame(body);
  h.bare_frame(body);
  EXPECT_EQ(result, std::nullopt);
  const auto& changed = capture.once("sidebar layout changed");
  EXPECT_EQ(changed.field("collapsed"), "true");
  // 1280 / 1.5 is 853.33; in steps of 1/32 that is 27306.67, rounded to 27307, which gives
  // 853.34375. Finding a single record also shows that the second frame logged no further change.
  EXPECT_EQ(changed.field("window_width"), "853.34375");
  // 64 points wide: rows span the 40 px between the margins.
  ASSERT_NE(access.find("Exercises"), nullptr);
  EXPECT_EQ(access.find("Exercises")->rect.min.x, 12.0F);
  EXPECT_EQ(access.find("Exercises")->rect.max.x, 52.0F);
  EXPECT_EQ(access.find("Exercises")->selected, true);
  // The Quit row ends 16 points above the bottom.
  const ui::Rect quit = access.find("Quit")->rect;
  EXPECT_FLOAT_EQ(quit.max.y, 720.0F / 1.5F - 16.0F);
  // A click in physical pixels.
  for (const bool down : {false, true, false}) {
    // Recorded rectangles are in points while the harness takes the pointer in pixels, hence the
    // factor 1.5. The result is read after the last of the three frames, the release.
    h.mouse(quit.center() * 1.5F, down);
    h.bare_frame(body);
  }
  EXPECT_EQ(result, SidebarEntry::Quit);
}

}  // namespace
}  // namespace tarlumen::app

namespace tarlumen::app {
namespace {

// Tab walks the seven rows; in a window too short for them the panel scrolls each newly
// focused row into view, down to Quit; Home is still whole when the focus wraps to it.
TEST(Sidebar, KeyboardFocusScrollsTheRowIntoView) {
  struct Case {
    Vec2 window;
    float zoom;
  };
  // The first window is wide enough for labels. The second is 960 / 1.25 = 768 points across, so
  // it covers the compact layout, with a height of 432 points.
  for (const Case c : {Case{{1280.0F, 400.0F}, 1.0F}, Case{{960.0F, 540.0F}, 1.25F}}) {
    SCOPED_TRACE(c.window.x);
    testing_kit::Harness h(Theme::Dark, c.window);
    h.ctx.set_zoom(c.zoom);
    const float bottom = c.window.y / c.zoom;
    std::optional<bool> remembered;
    kit::AccessRecorder access;
    const auto body = [&] {
      // Without clearing, a lookup could find a rectangle from before the scroll.
      access.clear();
      shell::sidebar(remembered, h.ctx, {{0.0F, 0.0F}, ui::screen_size(h.ctx)}, Language::En, SidebarEntry::Home);
    };
    h.bare_frame(body);
    h.bare_frame(body);
    ASSERT_NE(access.find("Quit"), nullptr);
    ASSERT_GT(access.find("Quit")->rect.max.y, bottom);  // cut off before any focus
    const float home_top = access.find("Home")->rect.min.y;
    const auto visible = [&](std::string_view label) {
      const ui::Rect r = access.find(label)->rect;
      return r.min.y >= 0.0F && r.max.y <= bottom;
    };
    // Seven presses go from Home to Quit. Each press is followed by a frame without input, so the
    // rectangles are read after the scroll has taken effect.
    for (int tab = 0; tab < 7; ++tab) {
      h.bare_frame(body, {shell::Key::Tab});
      h.bare_frame(body);
    }
    EXPECT_TRUE(visible("Quit")) << access.find("Quit")->rect.max.y;
    EXPECT_LT(access.find("Home")->rect.min.y, home_top);  // the panel scrolled
    // The eighth press wraps the focus round to the first row, which must bring the panel back up.
    h.bare_frame(body, {shell::Key::Tab});
    h.bare_frame(body);
    EXPECT_TRUE(visible("Home")) << access.find("Home")->rect.min.y;
  }
}

}  // namespace
}  // namespace tarlumen::app
