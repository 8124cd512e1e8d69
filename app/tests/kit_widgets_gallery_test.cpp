// Renders every widget of the interface kit offscreen in a real window (Xvfb in CI): one
// sheet per theme and language, one sheet of states (normal, hovered, focused, disabled) per
// theme, and the sidebar wide and compact per theme and language. The pictures go to the
// build folder for review; a few flat-colour probes check what must be exact.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "gallery_support.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/labels.hpp"
#include "kit/widgets/meters.hpp"
#include "kit/widgets/setting_rows.hpp"
#include "kit/widgets/toggles.hpp"
#include "shell/shell.hpp"
#include "shell/sidebar.hpp"
#include "theme/fonts.hpp"
#include "ui/toolkit.hpp"
#include "theme/texts.hpp"
#include "ui/theme.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app {
namespace {

using gallery_test::expect_colour;

using theme::Colour;
using theme::Palette;
using ui::Rect;
using ui::Vec2;

// The two arrays are read with the same index, so their order must match. The loops below count to
// 3, and a further theme needs both arrays and those bounds changed.
constexpr Theme kThemes[] = {Theme::Dark, Theme::Light, Theme::HighContrast};
constexpr const char* kThemeNames[] = {"dark", "light", "high_contrast"};

// Only the folder of the configured path is used; each test supplies its own file name.
std::string out_dir() { return std::filesystem::path(TARLUMEN_GALLERY_PNG).parent_path().string(); }

// Texts that the table has no id for, in both languages.
std::string_view pick(Language lang, std::string_view en, std::string_view ru) { return english(lang) ? en : ru; }

// Forces hover and keyboard focus onto chosen widgets: the ids and rects of a frame are used
// by the next one (the offscreen window never has the real pointer).
struct Forced {
  // The hover is optional because any point, even (0, 0), is a valid position. For the focus, an
  // id of 0 stands for none.
  std::optional<Vec2> hover;
  ui::Id focus = 0;
  void apply(ui::Context& ctx) const {
    if (hover) ui::inject_hover(ctx, *hover);
    if (focus != 0) ui::inject_focus(focus);
  }
};

// Draws one picture's contents through body and carries forced states from one frame to the next.
// The body writes next from the rects and ids it has just drawn, and the following frame applies
// them, so a forced state needs at least two frames to appear.
struct Sheet final : shell::FrameHandler {
  Theme theme = Theme::Dark;
  Language lang = Language::Ru;
  int width = 1600;
  int height = 1000;
  std::function<void(ui::Ui&, Sheet&)> body;
  Forced forced;
  Forced next;  // gathered while drawing, used in the next frame

  void ui(shell::Frame& frame) override {
    ui::Context& ctx = frame.context;
    ui::apply_theme(ctx, theme);
    // A tooltip that had to wait could miss the few frames rendered here.
    kit::set_tooltip_delay(ctx, 0.0);
    const Palette p = Palette::for_theme(theme);
    // This copy must come before the body runs, because the body overwrites next with the current
    // frame's geometry. In the first frame it is still empty and nothing is forced.
    forced = next;
    ui::panel(ctx, "sheet", Rect::from_min_size({0.0F, 0.0F}, {static_cast<float>(width), static_cast<float>(height)}), p.bg,
              24.0F, ui::Layout::left_to_right(), [&](ui::Ui& ui) {
                // The hover and focus are set before any widget is drawn, so that the widgets of
                // this same frame respond to them.
                forced.apply(ctx);
                body(ui, *this);
              });
  }
};

// A failed render records a test failure and returns an empty optional, so callers must check the
// result before using it. With the default of four frames, the first gathers the forced states and
// the later ones show them.
std::optional<shell::RgbaImage> render(shell::Shell& shell, Sheet& sheet, int frames = 4) {
  auto image = shell.render_offscreen(sheet, sheet.width, sheet.height, frames);
  EXPECT_TRUE(image.has_value()) << (image ? "" : image.error().message());
  if (!image) return std::nullopt;
  return std::move(*image);
}

// A failed write does not stop the test, so the remaining pictures are still produced. Names must
// differ between calls, or one picture replaces another.
void save(const shell::RgbaImage& image, const std::string& name) {
  const std::string path = out_dir() + "/" + name;
  EXPECT_TRUE(shell::write_png(path, image)) << path;
  std::cout << "written " << path << "\n";
}

// Images side by side (left to right) or one under another.
shell::RgbaImage stitch(const std::vector<shell::RgbaImage>& parts, bool horizontal, Colour fill = {0, 0, 0, 255}) {
  shell::RgbaImage out;
  for (const auto& p : parts) {
    // Sizes add up along the joining direction, and the largest one counts across it. Parts of 260
    // x 720, 300 x 720 and 260 x 420 side by side give 820 x 720.
    out.width = horizontal ? out.width + p.width : std::max(out.width, p.width);
    out.height = horizontal ? std::max(out.height, p.height) : out.height + p.height;
  }
  // Each pixel takes four bytes. The cast comes first so that the product is computed in
  // std::size_t and not in int.
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4U);
  // The fill stays visible wherever a part is smaller than the whole, such as below a short one.
  // Alpha is set to 255 whatever the fill's own alpha is.
  for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
    out.pixels[i] = fill.r;
    out.pixels[i + 1] = fill.g;
    out.pixels[i + 2] = fill.b;
    out.pixels[i + 3] = 255;
  }
  // Only one of the two offsets ever moves: ox when joining side by side, oy when stacking.
  int ox = 0;
  int oy = 0;
  for (const auto& p : parts) {
    for (int y = 0; y < p.height; ++y) {
      // Rows are copied one at a time because a part's row is usually shorter than the output's.
      // The target pixel is (oy + y) x out.width + ox, times four for bytes.
      std::copy_n(p.pixels.data() + static_cast<std::size_t>(y) * p.width * 4U, static_cast<std::size_t>(p.width) * 4U,
                  out.pixels.data() + (static_cast<std::size_t>(oy + y) * out.width + ox) * 4U);
    }
    (horizontal ? ox : oy) += horizontal ? p.width : p.height;
  }
  return out;
}

shell::RgbaImage crop(const shell::RgbaImage& img, int width, int height) {
  // The wanted size is limited to the source, so a request larger than the image returns the whole
  // image and no row is read past its end.
  shell::RgbaImage out{std::min(width, img.width), std::min(height, img.height), {}};
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4U);
  for (int y = 0; y < out.height; ++y) {
    std::copy_n(img.pixels.data() + static_cast<std::size_t>(y) * img.width * 4U, static_cast<std::size_t>(out.width) * 4U,
                out.pixels.data() + static_cast<std::size_t>(y) * out.width * 4U);
  }
  return out;
}

// ---- The sheet of every widget ------------------------------------------------------------------

struct SheetState {
  // These values live outside the drawing callback because the widgets edit them in place and the
  // sheet is drawn several times. The number is one of the segment ids 212 to 214 used by the
  // difficulty toggle, so medium is the one selected.
  std::uint8_t difficulty = 213;
  std::uint8_t octave = 1;
  float volume = 0.8F;
  float scale = 1.2F;
  std::string search;
  std::string folder = "/home/user/Music/UltraStar";
  bool metronome = true;
  bool monitor = false;
  bool full = false;
  bool on = true;
  bool off = false;
  // Both rects are rewritten in every frame and read after rendering, when they give the positions
  // for the colour checks.
  Rect probe_switch;
  Rect probe_primary;
};

// Draws three columns side by side, 470 + 660 + 340 = 1470 px wide, on a sheet of 1560. A wider
// column has to fit in what is left. The state is passed in by the caller, so the last frame's
// rects can be read once the picture is done.
void widget_sheet(ui::Ui& ui, Language lang, SheetState& s) {
  const Palette p = kit::look(ui).palette;
  const auto t = [lang](Text id) { return tr(lang, id); };
  // Column 1: buttons and choices.
  ui.scope_sized({470.0F, 950.0F}, ui::Layout::top_down(), [&](ui::Ui& col) {
    kit::section_title(col, pick(lang, "Buttons", "Кнопки"));
    col.horizontal([&](ui::Ui& row) {
      // This button's rect is kept for the check of the accent fill.
      s.probe_primary = kit::icon_button(row, {"Enter", t(Text::start_singing), 0.0F, theme::Icon::play, false, false}).rect;
      kit::icon_button(row, {std::nullopt, t(Text::back), 0.0F, theme::Icon::chevron_left, true, false});
    }, 44.0F);
    col.horizontal([&](ui::Ui& row) {
      kit::icon_button(row, {std::nullopt, t(Text::add_folder), 0.0F, std::nullopt, false, true});
      kit::icon_button(row, {std::nullopt, pick(lang, "Cancel", "Отмена"), 140.0F, std::nullopt, true, false});
      kit::icon_square_button(row, theme::Icon::settings, pick(lang, "Settings", "Настройки"));
      kit::icon_square_button(row, theme::Icon::search, t(Text::search));
    });
    col.horizontal([&](ui::Ui& row) {
      // Everything drawn through the inner Ui is disabled, so the buttons themselves need no flag
      // for it.
      row.disabled(true, [&](ui::Ui& off) {
        kit::icon_button(off, {std::nullopt, t(Text::start_singing), 0.0F, theme::Icon::play, false, true});
        kit::icon_button(off, {std::nullopt, t(Text::back), 0.0F, std::nullopt, true, false});
        kit::icon_square_button(off, theme::Icon::info, "info");
      });
    });
    col.add_space(8.0F);
    kit::section_title(col, t(Text::difficulty));
    kit::SegmentedToggle{t(Text::difficulty), s.difficulty, {{{212, t(Text::easy)}, {213, t(Text::medium)}, {214, t(Text::hard)}}}, 0.0F}.show(col);
    col.scope_sized({200.0F, 96.0F}, ui::Layout::top_down(), [&](ui::Ui& narrow) {
      kit::SegmentedToggle{t(Text::octave_matching), s.octave, {{{0, t(Text::octave_by_difficulty)}, {1, t(Text::ignore_octave)}, {2, pick(lang, "Exact", "Точно")}}}, 0.0F}.show(narrow);
    });
    col.disabled(true, [&](ui::Ui& off) {
      // A local is enough because a disabled toggle cannot be changed, and each frame starts again
      // from 212.
      std::uint8_t v = 212;
      kit::SegmentedToggle{t(Text::difficulty), v, {{{212, t(Text::easy)}, {213, t(Text::medium)}, {214, t(Text::hard)}}}, 420.0F}.show(off);
    });
    col.add_space(8.0F);
    kit::section_title(col, pick(lang, "Sliders and fields", "Ползунки и поля"));
    kit::muted_label(col, t(Text::metronome_volume));
    kit::themed_slider(col, {s.volume, 0.0F, 1.5F, 0.05F, "", "", 2, "volume"}, lang);
    kit::themed_slider(col, {s.scale, 0.5F, 2.0F, 0.1F, "", "\xc3\x97", 1, "scale"}, lang);
    kit::icon_text_field(col, "gallery_search", theme::Icon::search, s.search, t(Text::search), 420.0F);
    kit::icon_text_field(col, "gallery_folder", theme::Icon::info, s.folder, "", 420.0F);
    col.add_space(8.0F);
    kit::section_title(col, pick(lang, "Switches and rows", "Переключатели и строки"));
    col.horizontal([&](ui::Ui& row) {
      s.probe_switch = kit::toggle_switch(row, s.on, "on").rect;
      kit::toggle_switch(row, s.off, "off");
      row.disabled(true, [&](ui::Ui& off) {
        bool a = true;
        bool b = false;
        kit::toggle_switch(off, a, "a");
        kit::toggle_switch(off, b, "b");
      });
      kit::play_button(row, t(Text::start_singing), true);
      kit::play_button(row, t(Text::start_singing), false);
    });
    col.horizontal([&](ui::Ui& row) {
      // Zero is included, so six samples are drawn, each 10 x 3.2 + 12 = 44 px wide.
      for (std::uint8_t n = 0; n <= 5; ++n) {
        const ui::Response r = row.allocate_exact_size({10.0F * 3.2F + 12.0F, 20.0F});
        kit::difficulty_dots(row.painter(), r.rect, n, p);
      }
    }, 28.0F);
    // The selected and hovered looks are passed as flags and painted directly, so these rows need
    // neither the pointer nor a forced hover.
    for (const auto& [sel, hov, text] : {std::tuple{true, false, "Bohemian Rhapsody — Queen"},
                                         std::tuple{false, true, "Кукушка — Кино"}, std::tuple{false, false, "Yesterday — The Beatles"}}) {
      const ui::Response r = col.allocate_exact_size({col.available_width(), 44.0F});
      kit::paint_list_row(col.painter(), r.rect, sel, hov, p);
      // Shrinking by 16 px sets the side margins at which the text is cut. The vertical position
      // comes from the full row's centre, so it does not depend on the shrunken height.
      kit::elided_text(col.painter(), r.rect.shrink(16.0F), r.rect.center().y, text, {theme::Family::Regular, 16.0F}, p.text);
    }
  });
  // Column 2: setting rows (wide and compact), meters and progress.
  ui.scope_sized({660.0F, 950.0F}, ui::Layout::top_down(), [&](ui::Ui& col) {
    kit::section_title(col, pick(lang, "Setting rows", "Строки настроек"));
    kit::setting_toggle_row(col, t(Text::fullscreen), std::nullopt, s.full, true);
    kit::setting_toggle_row(col, t(Text::ignore_octave), t(Text::any_octave_help), s.metronome, true);
    kit::setting_toggle_row(col, pick(lang, "Monitor", "Мониторинг"), t(Text::monitoring_latency_warning), s.monitor, false);
    col.scope_sized({420.0F, 170.0F}, ui::Layout::top_down(), [&](ui::Ui& narrow) {
      // This row edits the same value as the wide one above, so both copies always show the same
      // position.
      kit::setting_toggle_row(narrow, t(Text::ignore_octave), t(Text::any_octave_help), s.metronome, true);
      kit::setting_toggle_row(narrow, pick(lang, "Monitor", "Мониторинг"), t(Text::monitoring_latency_warning), s.monitor, false);
    });
    kit::section_title(col, pick(lang, "Meters", "Индикаторы"));
    kit::level_meter_row(col, 0.5F, -30.0F, false, 0.0F);
    kit::level_meter_row(col, 1.0F, -4.0F, true, -45.0F);
    // NaN stands in for both the level and the decibel value, so the row must also draw when it
    // has no usable number.
    kit::level_meter_row(col, std::nanf(""), std::nanf(""), true, -20.0F);
    col.scope_sized({300.0F, 20.0F}, ui::Layout::top_down(), [&](ui::Ui& narrow) { kit::level_meter_row(narrow, 0.2F, -18.0F, false, 0.0F); });
    col.add_space(8.0F);
    // The list covers both ends and a fraction small enough to meet the minimum fill width.
    for (const float f : {0.0F, 0.01F, 0.45F, 1.0F}) kit::progress_bar(col, f, "progress");
    const ui::Response knob = col.allocate_exact_size({col.available_width(), 18.0F});
    // The bar is inset by 8 px at each end and is 6 px high in an 18 px area. That leaves room for
    // a knob wider than the bar, which would otherwise reach past the column at the ends.
    kit::paint_progress_bar(col.painter(), Rect{{knob.rect.min.x + 8.0F, knob.rect.center().y - 3.0F}, {knob.rect.max.x - 8.0F, knob.rect.center().y + 3.0F}},
                            0.62F, true, p);
    col.add_space(8.0F);
    col.horizontal([&](ui::Ui& row) {
      kit::legend_row(row, p.track, t(Text::song_chip), "C3–G4");
      row.add_space(24.0F);
      kit::legend_row(row, p.voice, t(Text::voice), "A2–E4");
    });
    kit::section_header_link(col, t(Text::history), pick(lang, "Show all", "Показать все"));
    col.scope_sized({col.available_width(), 230.0F}, ui::Layout::top_down(), [&](ui::Ui& box) {
      // The border is stroked inside the rect, so its full width stays within the 230 px box.
      box.painter().rect_stroke(Rect{box.max_rect().min, box.max_rect().max}, 12.0F, {1.0F, p.border}, ui::StrokeKind::Inside);
      kit::empty_state(box, theme::Icon::music_notes, t(Text::library_empty), t(Text::add_folder));
    });
  });
  // Column 3: labels, chips and tags.
  ui.scope_sized({340.0F, 950.0F}, ui::Layout::top_down(), [&](ui::Ui& col) {
    kit::section_title(col, pick(lang, "Labels", "Надписи"));
    kit::semibold_label(col, pick(lang, "Semibold label", "Полужирная надпись"), p.accent);
    kit::text_line(col, "92 %", true, p);
    kit::text_line(col, pick(lang, "No data", "Нет данных"), false, p);
    kit::muted_label(col, t(Text::monitoring_latency_warning));
    kit::place_label(col, kit::card_title_label(pick(lang, "A card title that is far too long to fit", "Заголовок карточки, который не помещается")),
                     kit::Overflow::Truncate);
    kit::title_body_block(col, "Bohemian Rhapsody", pick(lang, "Queen · A Night at the Opera · 1975 · rock", "Queen · A Night at the Opera · 1975 · рок"));
    col.horizontal([&](ui::Ui& row) {
      kit::big_value(row, 150.0F, "87 %", t(Text::accuracy), p);
      kit::big_value(row, 150.0F, "142", t(Text::max_combo), p);
    }, 100.0F);
    col.horizontal([&](ui::Ui& row) {
      kit::chip(row, t(Text::active), kit::ChipStyle::Strong);
      kit::chip(row, pick(lang, "New record", "Новый рекорд"), kit::ChipStyle::Soft);
      // An empty text is drawn on purpose next to the filled chips, to show what the style does
      // with no content.
      kit::chip(row, "", kit::ChipStyle::Strong);
    });
    col.horizontal([&](ui::Ui& row) {
      kit::tag(row, "rock");
      kit::tag(row, "1975");
      kit::tag(row, "x");
      kit::tag(row, pick(lang, "English", "Английский"));
    });
    kit::icon_label(col, theme::Icon::triangle_alert, pick(lang, "The audio device is unavailable", "Аудиоустройство недоступно"), p.warning);
    kit::icon_label(col, theme::Icon::info, pick(lang, "Library updated", "Библиотека обновлена"), p.accent);
    kit::badge_row(col, theme::Icon::trending_up, t(Text::level), "7");
    col.add_space(8.0F);
    kit::badge_row(col, theme::Icon::music_notes, t(Text::songs), "1 204");
  });
}

// ---- States: each row one widget in four copies -------------------------------------------------

using Copy = std::function<ui::Response(ui::Ui&, int)>;

// Describes one widget to be drawn four times. The name is both the printed label and the key for
// has_hover_look. The callback receives the copy's index, 0 to 3, so widgets that edit a value can
// give each copy its own.
struct StateRow {
  const char* name;
  Copy draw;
  float height = 44.0F;
};

// The widgets whose look changes under the pointer; switches, sliders, fields and segments
// keep their look (a segment's hover fill is the raised colour, which the light theme shares
// with the surface).
bool has_hover_look(std::string_view row) {
  // The names must match those in state_rows exactly. A row renamed there but not here quietly
  // loses its hover check, because the comparison then starts at the focused copy.
  return row == "primary" || row == "secondary" || row == "square" || row == "play" || row == "link";
}

std::vector<StateRow> state_rows(Language lang) {
  // The returned callbacks refer to these arrays after this function has ended, so they have to be
  // static. Copying by value does not capture statics, and every call therefore shares the same
  // values. Each copy has its own slot, which keeps one from affecting another.
  static std::uint8_t seg[4] = {212, 212, 212, 212};
  static bool sw[4] = {true, true, true, true};
  static float vol[4] = {0.7F, 0.7F, 0.7F, 0.7F};
  static std::string text[4];
  const auto t = [lang](Text id) { return tr(lang, id); };
  return {
      {"primary", [=](ui::Ui& u, int) { return kit::icon_button(u, {"Enter", t(Text::start_singing), 0.0F, theme::Icon::play, false, false}); }},
      {"secondary", [=](ui::Ui& u, int) { return kit::icon_button(u, {std::nullopt, t(Text::back), 0.0F, theme::Icon::chevron_left, true, false}); }},
      {"square", [=](ui::Ui& u, int) { return kit::icon_square_button(u, theme::Icon::settings, pick(lang, "Settings", "Настройки")); }},
      {"segmented", [=](ui::Ui& u, int i) {
         return kit::SegmentedToggle{t(Text::difficulty), seg[i], {{{212, t(Text::easy)}, {213, t(Text::medium)}, {214, t(Text::hard)}}}, 0.0F}.show(u);
       }},
      {"switch", [=](ui::Ui& u, int i) { return kit::toggle_switch(u, sw[i], "switch"); }, 36.0F},
      {"play", [=](ui::Ui& u, int) { return kit::play_button(u, t(Text::start_singing), false); }},
      {"link", [=](ui::Ui& u, int) { return kit::link(u, pick(lang, "Show all", "Показать все")); }, 36.0F},
      {"slider", [=](ui::Ui& u, int i) { return kit::themed_slider(u, {vol[i], 0.0F, 1.5F, 0.05F, "", "", 2, "vol"}, lang); }},
      {"field", [=](ui::Ui& u, int i) {
         // Copy 2 is the focused one. The call gives the keyboard to the next item submitted, so
         // nothing may be drawn between it and the field.
         if (i == 2) ImGui::SetKeyboardFocusHere();
         // The index is part of the id, so the four fields do not share one editing state.
         return kit::icon_text_field(u, "field" + std::to_string(i), theme::Icon::search, text[i], t(Text::search), 300.0F); }},
  };
}

// Pixels that differ (by more than a rounding step in some channel) between two equally sized
// areas of a picture whose top-left corners are `a` and `b`.
int differing_pixels(const shell::RgbaImage& img, ui::Vec2 a, ui::Vec2 b, ui::Vec2 size) {
  // Counts the pixels whose red, green or blue differs by more than 2: 100 against 102 is equal,
  // 100 against 103 is not. Alpha is not compared. Corners and size are cut to whole pixels, so
  // both areas are walked on the same grid.
  int count = 0;
  for (int y = 0; y < static_cast<int>(size.y); ++y) {
    for (int x = 0; x < static_cast<int>(size.x); ++x) {
      const auto pa = gallery_test::pixel(img, static_cast<int>(a.x) + x, static_cast<int>(a.y) + y);
      const auto pb = gallery_test::pixel(img, static_cast<int>(b.x) + x, static_cast<int>(b.y) + y);
      if (std::abs(pa.r - pb.r) > 2 || std::abs(pa.g - pb.g) > 2 || std::abs(pa.b - pb.b) > 2) ++count;
    }
  }
  return count;
}

}  // namespace

// Each test gets its own fixture object and so its own hidden shell, which is released when the
// test ends. Nothing drawn in one test carries over to the next through the shell.
class KitGallery : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_ = gallery_test::open_hidden_shell();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the pointer
    // without checking it again.
    ASSERT_NE(shell_, nullptr);
  }
  std::unique_ptr<shell::Shell> shell_;
};

TEST_F(KitGallery, EveryWidgetInEachThemeAndLanguage) {
  for (int ti = 0; ti < 3; ++ti) {
    for (const Language lang : {Language::Ru, Language::En}) {
      // A new state for each picture makes every theme and language start from the same values.
      // The body holds it by reference, and it stays alive until the probes below have been read.
      SheetState state;
      Sheet sheet;
      sheet.theme = kThemes[ti];
      sheet.lang = lang;
      sheet.width = 1560;
      sheet.height = 1040;
      sheet.body = [&](ui::Ui& ui, Sheet&) { widget_sheet(ui, lang, state); };
      const auto image = render(*shell_, sheet);
      ASSERT_TRUE(image);
      save(*image, std::string("kit_widgets_") + kThemeNames[ti] + (english(lang) ? "_en" : "_ru") + ".png");
      const Palette p = Palette::for_theme(kThemes[ti]);
      // The point (4, 4) is in the corner, clear of the widgets, so it shows the plain background.
      expect_colour(*image, {4.0F, 4.0F}, p.bg, 2, "background");
      // The primary button's resting fill, away from its text, and the on switch's track.
      expect_colour(*image, {state.probe_primary.min.x + 6.0F, state.probe_primary.center().y}, p.accent_fill, 2, "primary fill");
      expect_colour(*image, {state.probe_switch.min.x + 4.0F, state.probe_switch.center().y}, p.accent_fill, 2, "switch track");
    }
  }
}

TEST_F(KitGallery, StatesNormalHoveredFocusedDisabled) {
  for (int ti = 0; ti < 3; ++ti) {
    const Language lang = ti == 1 ? Language::En : Language::Ru;
    std::vector<shell::RgbaImage> rows;
    // Each row is rendered as a picture of its own because a sheet can force only one hover and
    // one focus at a time. The pictures are joined into one sheet at the end.
    for (const StateRow& row : state_rows(lang)) {
      Sheet sheet;
      sheet.theme = kThemes[ti];
      sheet.lang = lang;
      sheet.width = 1500;
      // A row of 44 px gives a picture of 72 px, which leaves space around the widget for its
      // focus ring.
      sheet.height = static_cast<int>(row.height) + 28;
      // The four places exist before drawing because the body writes them by index. After
      // rendering they hold the last frame's rects, which match the picture.
      std::vector<ui::Response> responses(4);
      sheet.body = [&](ui::Ui& ui, Sheet& sh) {
        const Palette p = kit::look(ui).palette;
        ui.scope_sized({110.0F, row.height}, ui::Layout::left_to_right(ui::Align::Center), [&](ui::Ui& cell) {
          kit::place_label(cell, {row.name, {theme::Family::Medium, 14.0F}, p.text_muted});
        });
        for (int i = 0; i < 4; ++i) {
          // The copies sit in equal cells, and 110 + 4 x 330 = 1430 px fits in the width of 1500.
          ui.scope_sized({330.0F, row.height}, ui::Layout::left_to_right(ui::Align::Center), [&](ui::Ui& cell) {
            // All four copies pass through the same call and only the flag differs, so any
            // difference in looks comes from the state and not from the nesting.
            cell.disabled(i == 3, [&](ui::Ui& c) { responses[static_cast<std::size_t>(i)] = row.draw(c, i); });
          });
        }
        // Copy 1 is hovered and copy 2 focused in the next frame. The layout has to stay the same
        // between frames, or the hover would land beside the widget.
        sh.next.hover = responses[1].rect.center();
        sh.next.focus = responses[2].id;
      };
      const auto image = render(*shell_, sheet);
      ASSERT_TRUE(image);
      // Each state looks different from the normal one around the widget (its focus ring lies
      // just outside): the hover, the ring and the dimming are all drawn.
      const ui::Vec2 margin{4.0F, 4.0F};
      // The compared area extends 4 px beyond the widget on every side, so a widget of 100 x 40 is
      // compared over 108 x 48.
      const ui::Vec2 size = responses[0].rect.size() + margin + margin;
      // Copy 0 is the reference. Rows without a hover look start at 2, since their hovered copy
      // may rightly equal the normal one.
      for (int i = has_hover_look(row.name) ? 1 : 2; i < 4; ++i) {
        const ui::Rect& r = responses[static_cast<std::size_t>(i)].rect;
        // All areas are compared using copy 0's size, so a copy of another width would make the
        // pixel count meaningless.
        EXPECT_FLOAT_EQ(r.width(), responses[0].rect.width()) << row.name << " state " << i;
        // More than 8 pixels must differ, so a few stray ones do not pass for a visible state.
        EXPECT_GT(differing_pixels(*image, responses[0].rect.min - margin, r.min - margin, size), 8)
            << row.name << " in state " << i << " (1 hovered, 2 focused, 3 disabled) looks like the normal one, theme "
            << kThemeNames[ti];
      }
      rows.push_back(*image);
    }
    save(stitch(rows, false), std::string("kit_states_") + kThemeNames[ti] + ".png");
  }
}

TEST_F(KitGallery, SidebarWideAndCompact) {
  for (int ti = 0; ti < 3; ++ti) {
    for (const Language lang : {Language::Ru, Language::En}) {
      std::vector<shell::RgbaImage> parts;
      // Wide, compact (with the Tuner open), and wide in a window too short for every row.
      for (const int variant : {0, 1, 2}) {
        const bool compact = variant == 1;
        const float height = variant == 2 ? 420.0F : 720.0F;
        struct SidebarFrame final : shell::FrameHandler {
          // The first four fields have no initial value and must be set before rendering. A local
          // struct cannot read the loop's variables, so they are copied in below.
          Theme theme;
          Language lang;
          bool compact;
          float height;
          // The sidebar receives this by reference in every frame, so it belongs to the handler
          // and lasts for the whole render.
          std::optional<bool> layout;
          SidebarEntry current = SidebarEntry::Home;
          int frames = 0;
          int probed_frames = 0;  // frames that found the sidebar's windows to hover and focus in
          void ui(shell::Frame& frame) override {
            ++frames;
            ui::Context& ctx = frame.context;
            ui::apply_theme(ctx, theme);
            kit::set_tooltip_delay(ctx, 0.0);
            const Palette p = Palette::for_theme(theme);
            const Vec2 size = ui::screen_size(ctx);
            // The sidebar is never told which variant is wanted. It receives only this area, so
            // the narrower 880 px is what leads it to the compact form, while the window itself
            // stays 1280 wide.
            const Rect root{{0.0F, 0.0F}, {compact ? 880.0F : size.x, height}};
            // The central panel lies right of the sidebar, as the App places it.
            const float left = shell::sidebar_panel_width(compact);
            ui::panel(ctx, "central", Rect{{left, 0.0F}, size}, p.bg, 0.0F, ui::Layout::top_down(), [](ui::Ui&) {});
            // Hover one row and focus another: the sidebar's window and ids as the previous frame made them.
            const std::string scroll = ui::child_window_name("tarlumen_sidebar", "tarlumen_sidebar_scroll");
            // In the first frame the sidebar has not been drawn yet, so there is no window to find
            // and nothing is forced.
            if (const auto scroll_id = ui::window_id(scroll)) {
              // The row's id is rebuilt from the scroll window's id, then the contents name, then
              // the row name. All three must match what the sidebar uses, or the focus reaches no
              // row.
              const ui::Id seed = ui::hash_text("tarlumen_sidebar_contents", *scroll_id);
              ui::inject_hover(ctx, scroll, {compact ? 32.0F : 104.0F, compact ? 250.0F : 150.0F});
              // The focused row differs from the hovered one, so both looks appear in the same
              // picture.
              ui::inject_focus(scroll, ui::hash_text(compact ? "tarlumen_nav_4" : "tarlumen_nav_2", seed));
              ++probed_frames;
            }
            // The sidebar is drawn last, after the hover and focus have been set for this frame.
            shell::sidebar(layout, ctx, root, lang, current);
          }
        };
        SidebarFrame frame;
        frame.theme = kThemes[ti];
        frame.lang = lang;
        frame.compact = compact;
        frame.height = height;
        frame.current = compact ? SidebarEntry::Tuner : SidebarEntry::Home;
        // The window is 1280 x 720 in every variant. The short one only limits the area given to
        // the sidebar, and the crop below cuts its picture to 420.
        auto image = shell_->render_offscreen(frame, 1280, 720, 4);
        ASSERT_TRUE(image.has_value()) << image.error().message();
        // Every frame after the first finds the windows an earlier one made; a renamed window
        // would leave the hover and focus rows unprobed.
        EXPECT_GE(frame.frames, 2);
        // One frame may miss, the first. With four frames, at least three must have found the
        // window.
        EXPECT_GE(frame.probed_frames, frame.frames - 1) << "the sidebar's windows were not found by name";
        // Both widths reach past the sidebar, so a strip of the central panel shows where the two
        // meet.
        parts.push_back(crop(*image, compact ? 300 : 260, static_cast<int>(height)));
        const Palette p = Palette::for_theme(kThemes[ti]);
        // The probe is 10 px above the lower edge of the sidebar's area, at 710 or 410. Together
        // with the next one it also bounds the width: the compact sidebar ends between 40 and 70
        // px, the wide one between 100 and 214.
        expect_colour(*image, {compact ? 40.0F : 100.0F, height - 10.0F}, p.panel, 2, "sidebar fill");
        expect_colour(*image, {compact ? 70.0F : 214.0F, height - 10.0F}, p.bg, 2, "central fill");
      }
      // The theme's background fills the 300 px below the short variant, so that space blends with
      // the central panel.
      save(stitch(parts, true, Palette::for_theme(kThemes[ti]).bg), std::string("kit_sidebar_") + kThemeNames[ti] + (english(lang) ? "_en" : "_ru") + ".png");
    }
  }
}

}  // namespace tarlumen::app
