// Renders a gallery frame offscreen in a real window (Xvfb in CI): text in the four Inter
// weights in Russian and English, icon glyphs, the three themes side by side and two toasts.
// The picture is written to the build folder; flat-colour probes check what must be exact.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

#include "gallery_support.hpp"
#include "shell/shell.hpp"
#include "shell/toasts.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "ui/theme.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app {
namespace {

using gallery_test::expect_colour;
using gallery_test::pixel;
using gallery_test::Rgb;

using theme::Colour;
using theme::Palette;
using ui::Family;
using ui::Rect;
using ui::Vec2;

// The frame holds three theme columns of 1320 / 3 = 440 px each. With kMargin taken off both
// sides, a column has 392 px for its content.
constexpr int kWidth = 1320;
constexpr int kHeight = 840;
constexpr float kColumn = kWidth / 3.0F;
constexpr float kMargin = 24.0F;

// Paired with kThemeNames by index, and the same index gives the column's place from left to
// right. A new theme needs an entry in both arrays, a slot in g_swatches and a new divisor in
// kColumn.
constexpr Theme kThemes[] = {Theme::Dark, Theme::Light, Theme::HighContrast};
constexpr const char* kThemeNames[] = {"Тёмная · Dark", "Светлая · Light", "Контраст · High contrast"};

// Icon glyphs the interface uses (home, music, bar chart, trending, settings, log out, mic,
// mic off, alert, chevrons, play, search, info).
constexpr const char* kIcons[] = {"\xee\x83\xb5", "\xee\x84\xa2", "\xee\x81\xa8", "\xee\x86\x91", "\xee\x85\x94",
                                  "\xee\x84\x8e", "\xee\x84\x98", "\xee\x84\x99", "\xee\x86\x93", "\xee\x81\xad",
                                  "\xee\x81\xae", "\xee\x84\xbc", "\xee\x85\x91", "\xee\x83\xb9"};

// Paints a button by hand from the palette, so its state is chosen by the caller and does not
// depend on input. The width is the measured text plus 16 px on each side, and the height is fixed
// at 40 px.
void button(ui::Ui& ui, const Palette& p, std::string_view text, bool primary, bool focused) {
  ui::Painter& painter = ui.painter();
  const Vec2 ts = painter.text_size(Family::Semibold, 16.0F, text);
  ui::Response r = ui.allocate_exact_size({ts.x + 32.0F, 40.0F}, ui::Sense::Focus, text);
  if (primary) {
    painter.rect_filled(r.rect, 12.0F, p.accent_fill);
  } else {
    painter.rect_filled(r.rect, 12.0F, p.card);
    // High contrast gets a thicker, pure white outline instead of the palette's border. The stroke
    // lies inside the rectangle, so it does not widen the button.
    painter.rect_stroke(r.rect, 12.0F, {p.high_contrast() ? 1.5F : 1.0F, p.high_contrast() ? Colour::rgb(0xffffff) : p.border_strong},
                        ui::StrokeKind::Inside);
  }
  // Text is placed by its top edge, so half the row height is taken from the button's centre to
  // centre it vertically.
  const float row = painter.row_height(Family::Semibold, 16.0F);
  painter.text({r.rect.min.x + 16.0F, r.rect.center().y - row / 2.0F}, Family::Semibold, 16.0F,
               primary ? p.on_accent : p.text, text);
  // Overwrites the focus state in the response, so that the ring can be shown on a chosen button
  // without moving real keyboard focus.
  r.focused = focused;
  ui.focus_ring(r, 12.0F);
}

// Top-left corner of each column's swatch row, noted while drawing.
Vec2 g_swatches[3];

// Lays out one theme sample from top to bottom. The tests count glyph pixels at fixed heights near
// the top, so adding, removing or resizing the first labels can move text out of those rectangles.
void column(ui::Ui& ui, Theme theme, const char* name, int index) {
  const Palette p = Palette::for_theme(theme);
  ui::Painter& painter = ui.painter();
  ui.label("Tarlumen", Family::Bold, 32.0F, p.text);
  ui.label(name, Family::Semibold, 16.0F, p.text_muted);
  ui.add_space(4.0F);
  ui.label("Обычный 400 — Regular", Family::Regular, 16.0F, p.text);
  ui.label("Средний 500 — Medium", Family::Medium, 16.0F, p.text);
  ui.label("Полужирный 600 — Semibold", Family::Semibold, 16.0F, p.text);
  ui.label("Жирный 700 — Bold", Family::Bold, 16.0F, p.text);
  ui.label("Съешь же ещё этих мягких французских булок, да выпей чаю.", Family::Regular, 16.0F, p.text);
  ui.label("The quick brown fox jumps over the lazy dog.", Family::Regular, 16.0F, p.text);
  ui.label("−12 · 3 ±100 · 2×4 · «Песня» — 1 234,5 … • �", Family::Regular, 13.0F, p.text_muted);
  ui.label("9 870", Family::Bold, 44.0F, p.gold);

  ui.horizontal([&](ui::Ui& row) {
    row.set_spacing({10.0F, 8.0F});
    for (const char* icon : kIcons) {
      // Each glyph is measured on its own, because the cell is as wide as the icon and the gap
      // comes from the row spacing.
      const Vec2 s = row.painter().text_size(Family::Icons, 20.0F, icon);
      const ui::Response r = row.allocate_exact_size({s.x, 24.0F});
      row.painter().text({r.rect.min.x, r.rect.min.y + 2.0F}, Family::Icons, 20.0F, p.accent, icon);
    }
  });
  ui.horizontal([&](ui::Ui& row) {
    button(row, p, "Начать петь", true, false);
    button(row, p, "Settings", false, true);
    row.disabled(true, [&](ui::Ui& off) { button(off, p, "Выкл.", true, false); });
  }, 48.0F);

  // Flat swatches for the pixel probes, then a card with shapes.
  const ui::Response swatches = ui.allocate_exact_size({ui.available_width(), 56.0F});
  const float x0 = swatches.rect.min.x;
  const float y0 = swatches.rect.min.y;
  // The row's height on the page depends on the text above it, so the position is recorded here
  // and the tests read it after rendering. Each later frame overwrites it.
  g_swatches[index] = swatches.rect.min;
  // The order matters: the tests probe entries 0, 1, 3 and 5 by multiplying the index by the 62 px
  // step.
  const Colour colours[] = {p.accent_fill, p.accent2, p.success, p.error, p.gold, theme::scale_colour(p.accent_fill, 0.5F)};
  for (int i = 0; i < 6; ++i) {
    // A step of 62 px is a 52 px swatch plus a 10 px gap. The sixth starts at 310 and ends at 362,
    // inside the 392 px of content.
    const Rect r = Rect::from_min_size({x0 + static_cast<float>(i) * 62.0F, y0}, {52.0F, 52.0F});
    painter.rect_filled(r, 12.0F, colours[i]);
  }
  const ui::Response card = ui.allocate_exact_size({ui.available_width(), 96.0F});
  painter.rect_filled(card.rect, 12.0F, p.card);
  painter.rect_stroke(card.rect, 12.0F, {1.0F, p.border}, ui::StrokeKind::Inside);
  // Half of the card's 96 px height, so the circle is centred vertically with 20 px left above and
  // below its fill.
  const Vec2 c0 = card.rect.min + Vec2{48.0F, 48.0F};
  painter.circle_filled(c0, 28.0F, p.note);
  painter.circle_stroke(c0, 28.0F, {2.0F, p.voice}, ui::StrokeKind::Outside);
  std::vector<Vec2> curve;
  // The closed range gives 41 points, so the curve includes both ends: x runs from 100 to 360 px
  // inside the card, and y swings at most 28 px from its middle.
  for (int i = 0; i <= 40; ++i) {
    const float t = static_cast<float>(i) / 40.0F;
    curve.push_back({card.rect.min.x + 100.0F + t * 260.0F, card.rect.center().y + 28.0F * std::sin(t * 9.0F)});
  }
  painter.polyline(curve, {2.5F, p.accent}, false);

  // A popup menu with the theme's shadow and outline.
  const theme::Visuals v = theme::visuals(theme);
  ui.add_space(8.0F);
  const ui::Response menu = ui.allocate_exact_size({240.0F, 92.0F});
  // The shadow goes first, so that the menu's fill and outline are painted over it.
  ui::paint_shadow(painter, menu.rect, v.menu_corner_radius, v.popup_shadow);
  painter.rect_filled(menu.rect, v.menu_corner_radius, v.window_fill);
  painter.rect_stroke(menu.rect, v.menu_corner_radius, v.window_outline, ui::StrokeKind::Inside);
  const char* rows[][2] = {{"\xee\x85\x94", "Настройки звука"}, {"\xee\x84\x98", "Audio settings"}};
  // The menu's 92 px are 8 of padding, a 36 px row, a 4 px gap, another 36 px row and 8 of
  // padding; hence the 40 px step below.
  float y = menu.rect.min.y + 8.0F;
  for (int i = 0; i < 2; ++i) {
    const Rect row = Rect::from_min_size({menu.rect.min.x + 8.0F, y}, {224.0F, 36.0F});
    // Only the first row is filled, showing a highlighted entry beside a plain one.
    if (i == 0) painter.rect_filled(row, 8.0F, p.high_contrast() ? Colour::rgb(0x383838) : p.accent_soft);
    painter.text({row.min.x + 12.0F, row.min.y + 8.0F}, Family::Icons, 18.0F, p.text_muted, rows[i][0]);
    painter.text({row.min.x + 40.0F, row.min.y + 8.0F}, Family::Medium, 16.0F, p.text, rows[i][1]);
    y += 40.0F;
  }
}

// Draws the three columns and then the toasts on top. The test fills the toast queue before
// rendering, as nothing is pushed during a frame.
struct Gallery final : shell::FrameHandler {
  shell::Toasts toasts;
  void ui(shell::Frame& frame) override {
    ui::Context& ctx = frame.context;
    for (int i = 0; i < 3; ++i) {
      const Rect rect = Rect::from_min_size({kColumn * static_cast<float>(i), 0.0F}, {kColumn, static_cast<float>(kHeight)});
      // The theme belongs to the shared context, so it is switched before each panel is built. The
      // index in the panel's name keeps the three apart.
      ui::apply_theme(ctx, kThemes[i]);
      ui::panel(ctx, "column" + std::to_string(i), rect, Palette::for_theme(kThemes[i]).bg, kMargin,
                ui::Layout::top_down(), [&](ui::Ui& ui) { column(ui, kThemes[i], kThemeNames[i], i); });
    }
    // The loop leaves the high contrast theme in the context. Without this switch back, the toasts
    // would not get the dark fill that the test probes.
    ui::apply_theme(ctx, Theme::Dark);
    toasts.show(ctx, frame.shell.repaint());
  }
};

// Pixels in a rectangle that differ from the background: proof that glyphs were drawn.
int inked(const shell::RgbaImage& img, Rect r, Colour bg) {
  // The right and bottom edges are excluded. A pixel counts when its three channel differences add
  // up to more than 60: 20 in each channel is not enough, 21 in each is. This passes over faint
  // edge smoothing.
  int n = 0;
  for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y) {
    for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x) {
      const Rgb p = pixel(img, x, y);
      if (std::abs(p.r - bg.r) + std::abs(p.g - bg.g) + std::abs(p.b - bg.b) > 60) ++n;
    }
  }
  return n;
}

TEST(GuiGallery, RendersThemesTextIconsAndToastsOffscreen) {
  // The capture has to exist before the shell is opened, since the font message checked below is
  // logged during opening.
  testing::LogCapture capture;
  const auto opened = gallery_test::open_hidden_shell();
  ASSERT_NE(opened, nullptr);
  shell::Shell& shell = *opened;
  const auto& installed = capture.once("fonts installed");
  EXPECT_EQ(installed.field("inter"), "true");
  EXPECT_EQ(installed.field("icons"), "true");

  Gallery gallery;
  // Both toasts share one time, so their order comes from the order of the pushes and the error is
  // the newest.
  const auto now = shell::Toasts::Clock::now();
  gallery.toasts.push(shell::ToastKind::Info, "Библиотека обновлена: 12 песен", now);
  gallery.toasts.push(shell::ToastKind::Error, "The audio device is unavailable", now);

  // A few frames: sizes and glyphs first used in a frame are baked before the next.
  auto image = shell.render_offscreen(gallery, kWidth, kHeight, 4);
  ASSERT_TRUE(image.has_value()) << image.error().message();
  const std::string path = TARLUMEN_GALLERY_PNG;
  ASSERT_TRUE(shell::write_png(path, *image)) << path;
  std::cout << "gallery written to " << path << "\n";

  for (int i = 0; i < 3; ++i) {
    const Palette p = Palette::for_theme(kThemes[i]);
    const int left = static_cast<int>(kColumn * static_cast<float>(i));
    // Six pixels from the edge is well inside the 24 px margin, where the column draws nothing but
    // its background.
    expect_colour(*image, left + 6, 6, p.bg, 1, "panel background");
    expect_colour(*image, left + 6, kHeight - 6, p.bg, 1, "panel background");
    // Title and weights: glyphs drawn in the text colour.
    EXPECT_GT(inked(*image, Rect::from_min_size({left + kMargin, kMargin}, {300.0F, 40.0F}), p.bg), 300) << "title, column " << i;
    EXPECT_GT(inked(*image, Rect::from_min_size({left + kMargin, 100.0F}, {300.0F, 80.0F}), p.bg), 800) << "weights, column " << i;
  }
  // Dark column swatch: the first is accent_fill; the last is accent_fill at 50 % over bg.
  const Palette dark = Palette::for_theme(Theme::Dark);
  const shell::RgbaImage& img = *image;
  for (int i = 0; i < 3; ++i) {
    const Palette p = Palette::for_theme(kThemes[i]);
    // Adding 26 reaches the middle of a 52 px swatch, clear of the rounded corners, so the opaque
    // colours can be compared with no tolerance.
    const int x = static_cast<int>(g_swatches[i].x) + 26;
    const int y = static_cast<int>(g_swatches[i].y) + 26;
    expect_colour(img, x, y, p.accent_fill, 0, "accent swatch");
    expect_colour(img, x + 62, y, p.accent2, 0, "accent2 swatch");
    expect_colour(img, x + 3 * 62, y, p.error, 0, "error swatch");
  }
  // Six here and 20 in the probe make 26, again the middle of the swatch.
  const int swatch_y = static_cast<int>(g_swatches[0].y) + 6;
  // Premultiplied half accent over bg: bg * 0.5 + accent * 0.5 (± rounding).
  const Colour half{static_cast<std::uint8_t>((dark.bg.r + dark.accent_fill.r) / 2),
                    static_cast<std::uint8_t>((dark.bg.g + dark.accent_fill.g) / 2),
                    static_cast<std::uint8_t>((dark.bg.b + dark.accent_fill.b) / 2), 255};
  // The halves above are truncated by integer division, for example (15 + 100) / 2 = 57, so a
  // tolerance of 2 covers the blend's own rounding.
  expect_colour(img, static_cast<int>(kMargin) + 5 * 62 + 26, swatch_y + 20, half, 2, "faded swatch");

  // The newest toast sits lowest; its fill is Palette.raised of the dark theme.
  const float w = shell::toast_text_width(0.0F, static_cast<float>(kWidth));
  // The toast ends 24 px from the right edge and is 24 px wider than its text. With a text width
  // of 300 its left edge would be 1320 - 24 - 324 = 972.
  const int toast_left = static_cast<int>(kWidth - 24.0F - (w + 24.0F));
  expect_colour(img, toast_left + 5, kHeight - 24 - 14, dark.raised, 1, "toast fill");
  // The toasts lie over the third column, so the pixel just outside them has the high contrast
  // background.
  expect_colour(img, toast_left - 4, kHeight - 24 - 14, Palette::for_theme(Theme::HighContrast).bg, 1,
                "left of the toast");
}

// One column at interface scale 1.5: every size, stroke and glyph grows by the zoom factor.
struct ZoomedColumn final : shell::FrameHandler {
  // Passes index 0, so it overwrites the first slot of g_swatches. Each test renders before it
  // reads the slot, so they can run in either order.
  void ui(shell::Frame& frame) override {
    ui::apply_theme(frame.context, Theme::Dark);
    const Vec2 screen = ui::screen_size(frame.context);
    ui::panel(frame.context, "zoomed", Rect::from_min_size({0, 0}, screen), Palette::for_theme(Theme::Dark).bg, kMargin,
              ui::Layout::top_down(), [&](ui::Ui& ui) { column(ui, Theme::Dark, kThemeNames[0], 0); });
  }
};

TEST(GuiGallery, InterfaceScaleZoomsEverything) {
  const auto opened = gallery_test::open_hidden_shell();
  ASSERT_NE(opened, nullptr);
  shell::Shell& shell = *opened;
  shell.context().set_zoom(1.5F);
  ZoomedColumn handler;
  // At zoom 1.5 these pixels make 440 by 840 logical px, the size of one gallery column, so the
  // content has the same width as there.
  auto image = shell.render_offscreen(handler, 660, 1260, 4);
  ASSERT_TRUE(image.has_value()) << image.error().message();
  ASSERT_TRUE(shell::write_png(TARLUMEN_GALLERY_ZOOM_PNG, *image));
  const Palette dark = Palette::for_theme(Theme::Dark);
  // The swatch row sits at logical g_swatches[0]; on screen at 1.5 times that.
  const int x = static_cast<int>((g_swatches[0].x + 26.0F) * 1.5F);
  const int y = static_cast<int>((g_swatches[0].y + 26.0F) * 1.5F);
  expect_colour(*image, x, y, dark.accent_fill, 0, "zoomed accent swatch");
  // The step of 62 * 1.5 is exactly 93, so the cast loses nothing.
  expect_colour(*image, x + static_cast<int>(62 * 1.5F), y, dark.accent2, 0, "zoomed accent2 swatch");
  // The gap between two swatches (52..62 logical) is background.
  expect_colour(*image, static_cast<int>((g_swatches[0].x + 57.0F) * 1.5F), y, dark.bg, 1, "gap between swatches");
  // The margin is scaled to 36 px because inked works in image pixels, not logical ones.
  EXPECT_GT(inked(*image, Rect::from_min_size({kMargin * 1.5F, kMargin * 1.5F}, {400.0F, 56.0F}), dark.bg), 600);
}

}  // namespace
}  // namespace tarlumen::app
