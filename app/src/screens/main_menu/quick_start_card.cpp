// The quick-start card: one exercise ready to sing with the last settings, its summary, the
// warning when it cannot be built, the start button, and the decoration behind it all (a dot
// grid, wave lines and four blocks), built once per card rectangle and theme.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/app.hpp"
#include "kit/current_palette.hpp"
#include "kit/metrics.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/labels.hpp"
#include "screens/main_menu/card_frame.hpp"
#include "screens/main_menu/main_menu.hpp"
#include "ui/behind.hpp"
#include "ui/theme.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::screens::main_menu {

namespace {

// The patch painted under a disabled button uses this too; a smaller radius there would show at
// the button's corners.
constexpr float kButtonRadius = 12.0F;  // the icon button's corners
constexpr ui::Font kSongName{theme::Family::Bold, 28.0F};

using theme::Colour;
using theme::TextRole;

// `wa` is the share of `a` and must lie in 0 to 1. With 0.45, channels 200 and 100 give 90 + 55 =
// 145. The alpha of both inputs is ignored and the result is opaque.
Colour mix(Colour a, Colour b, double wa) {
  auto channel = [&](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(std::min(255.0, std::round(wa * x + (1.0 - wa) * y)));
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), 255};
}

// The clip is needed because blocks pushed right by long text can reach past the card's edge.
void paint_art(ui::Painter& painter, const QuickStartArt& art) {
  painter.push_clip(art.card);
  for (const ui::Vec2& d : art.dots) painter.circle_filled(d, 1.5F, art.dot_colour);
  for (const QuickStartArt::Wave& w : art.waves) painter.polyline(w.points, {1.0F, art.wave_colour});
  for (const ui::Rect& b : art.blocks) painter.rect_filled(b, 4.0F, art.block_colour);
  painter.pop_clip();
}

}  // namespace

void build_quick_start_art(QuickStartArt& art, ui::Rect card, float text_right, Theme theme,
                           const theme::Palette& palette, Colour card_fill) {
  // The points are absolute, so a card that moves or changes size is built again, while an
  // unchanged one costs only this comparison. The palette and `card_fill` are not compared: they
  // are taken to follow from the theme. An art never built has no theme and so always gets past
  // this line.
  if (art.theme == theme && art.card == card && art.text_right == text_right) return;
  art.theme = theme;
  art.card = card;
  art.text_right = text_right;
  ++art.builds;
  const float w = card.width();
  const float h = card.height();
  art.dot_colour = mix(palette.text_muted, card_fill, 0.45);
  art.wave_colour = mix(palette.accent2, card_fill, 0.85);
  art.block_colour = palette.accent_fill;

  art.dots.clear();
  // The grid leaves the left 36% of the card free for the text. On a card 800 wide the columns
  // start 288 + 16 = 304 points from its left edge and run every 28 points up to 784, which makes
  // 18 columns.
  for (float y = card.min.y + 16.0F; y <= card.max.y - 16.0F; y += 28.0F) {
    for (float x = card.min.x + 0.36F * w + 16.0F; x <= card.max.x - 16.0F; x += 28.0F) art.dots.push_back({x, y});
  }

  // Assigning empty waves drops the points of the last build; the loop below only appends.
  art.waves.assign(18, {});
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  for (int i = 0; i < 18; ++i) {
    // `t` runs from 0 on the first line to 1 on the last and spreads them apart; `x` runs from 0
    // to 1 across the card in 72 steps, hence 73 points.
    const double t = i / 17.0;
    auto& points = art.waves[static_cast<std::size_t>(i)].points;
    points.reserve(73);
    for (int k = 0; k <= 72; ++k) {
      const double x = k / 72.0;
      const double p = kTwoPi * x * 1.15 + 0.6;
      const double q = 0.9 * p - 0.4;
      // At the left edge the taper is 0, so all the lines meet at 0.7 of the height, 140 on a card
      // 200 high. It is 0.5 at x = 0.125 and full from a quarter of the width on.
      const double taper = std::min(1.0, x / 0.25);  // the lines rise out of a flat start
      const double shape = 0.13 * std::sin(p + 1.4 * t) + 0.2 * std::cos(q) * (t - 0.5) + 0.3 * (t - 0.5) * x;
      const double y = h * (0.7 - taper * shape);
      points.push_back({card.min.x + static_cast<float>(x * w), card.min.y + static_cast<float>(y)});
    }
  }

  // Four notes of a rising scale, drawn as the note lane draws notes: bars as long as the size,
  // an eighth of it high, so they stay thin beside the text.
  const float length = std::clamp(0.14F * w, 48.0F, 104.0F);
  // The narrowest card that gets the decoration, 560 wide, has blocks 78.4 long and 9.8 thick.
  // From about 743 on the limit of 104 holds, with a thickness of 13.
  const float thickness = 0.5F * length * 0.25F;
  // Fractions of the card's width and height for each block's top left corner. The steps are even,
  // 0.17 to the right and 13/150 up.
  constexpr std::array<std::pair<float, float>, 4> kAt = {
      {{0.24F, 0.42F}, {0.41F, 1.0F / 3.0F}, {0.58F, 37.0F / 150.0F}, {0.75F, 0.16F}}};
  for (std::size_t i = 0; i < kAt.size(); ++i) {
    // The text lines stay readable: a block that would start under them moves right.
    const ui::Vec2 origin{std::max(card.min.x + kAt[i].first * w, text_right + 16.0F),
                          card.min.y + kAt[i].second * h};
    // Only the start moves, not the height. On a card 800 wide whose text ends at 400, the starts
    // 192, 328, 464 and 600 become 416, 416, 464 and 600.
    art.blocks[i] = ui::Rect::from_min_size(origin, {length, thickness});
  }
}

bool quick_start_card(ui::Ui& ui, App& app, MainMenuScreen& screen, bool focus, std::optional<HomeAction>& action) {
  // The cache must have been filled by quick_start() before the card is drawn; an empty optional
  // is not checked for here.
  const QuickStartCache& cache = *screen.quick_start;
  const kit::Look lk = kit::look(ui);
  const theme::Palette& p = lk.palette;
  const Language lang = app.settings.lang;
  const Colour fill = lk.high_contrast() ? p.bg : p.accent2_soft;
  CardFrame frame{fill, std::nullopt, kit::kCardRadius, kit::kSpace2xl, kit::kSpace2xl, kit::kSpace2xl, kit::kSpace2xl,
                  148.0F, kit::kSpaceS};
  if (lk.high_contrast()) frame.outline = lk.inactive_outline;
  bool placed = false;
  // Used only as a key for the cached decoration; the colours come from the look's palette.
  const Theme theme = ui.context() != nullptr ? ui::current_theme(*ui.context()) : Theme::Dark;
  const std::string_view name = tr(lang, exercise_name(cache.inputs.params.kind));
  const std::optional<Text> warning = quick_start_warning(cache);
  ui::Painter& painter = ui.painter();
  // The widest line decides where the blocks may begin. The warning counts 24 points more for the
  // icon in front of it.
  const float text_width = std::max(
      {painter.text_size(TextRole::Tag, tr(lang, Text::quick_start)).x,
       painter.text_size(kSongName, name).x, painter.text_size(TextRole::Body, cache.summary).x,
       warning ? 24.0F + painter.text_size(TextRole::Notice, tr(lang, *warning)).x : 0.0F});
  card_frame(
      ui, "quick_start", frame,
      [&](ui::Ui& col) {
        kit::place_label(col, {std::string(tr(lang, Text::quick_start)), TextRole::Tag, p.accent2});
        kit::place_label(col, {std::string(name), kSongName, p.text});
        kit::place_label(col, {cache.summary, TextRole::Body, p.text_muted});
        if (warning) {
          col.horizontal(
              [&](ui::Ui& row) {
                row.set_spacing({kit::kSpaceS, 0.0F});
                kit::icon_glyph(row, theme::Icon::triangle_alert, 16.0F, p.warning);
                kit::place_label(row, {std::string(tr(lang, *warning)), TextRole::Notice, p.text},
                                 kit::Overflow::Truncate);
              },
              24.0F);
        }
        col.add_space(kit::kSpaceM);
        const bool ready = cache.exercise() != nullptr;
        // A disabled button is drawn at half strength: a plain card under it keeps the card's
        // waves from showing through.
        ui::BehindSlot under(col.painter());
        // Filled in while the button is laid out and read by `under.paint` below, so that call has
        // to stay after the button. The slot itself is taken before the button, which puts the
        // patch beneath it.
        ui::Rect button_rect;
        col.disabled(!ready, [&](ui::Ui& d) {
          d.scope(ui::Layout::left_to_right(), [&](ui::Ui& row) {
            const ui::Response button = kit::icon_button(
                row, {std::nullopt, tr(lang, Text::start_exercise), 0.0F, theme::Icon::play, false, false}, "quick_start");
            button_rect = button.rect;
            // A disabled button gets no focus; `placed` then stays false and the caller knows that
            // the focus is still to be given.
            if (focus && ready && button.id != 0) {
              ui::inject_focus(button.id);
              placed = true;
            }
            if (button.clicked && ready) action = HomeAction::of(HomeCode::QuickStart);
          });
        });
        under.paint([&] {
          if (ready) return;
          // Two layers, because the card's fill may be see-through: the background hides the waves
          // and the fill on top restores the card's colour.
          col.painter().rect_filled(button_rect, kButtonRadius, p.bg);
          col.painter().rect_filled(button_rect, kButtonRadius, fill);
        });
      },
      [&](ui::Rect card) {
        // A narrow card neither builds nor paints the decoration; the art of the last wide card
        // stays cached.
        if (card.width() < kStatColumnsFrom) return;
        // Text wider than the card is capped at its right edge. The blocks then start 16 points
        // outside and the clip hides them, while dots and waves remain.
        const float text_right = std::min(card.min.x + frame.left + text_width, card.max.x);
        build_quick_start_art(screen.quick_start_art, card, text_right, theme, p, fill);
        paint_art(ui.painter(), screen.quick_start_art);
      });
  return placed;
}

}  // namespace tarlumen::app::screens::main_menu
