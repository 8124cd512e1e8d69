// The three stat cards of the home screen: level with the XP toward the next one, the daily
// streak with the weekly freeze, and today's practice against the goal of ten minutes.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/metrics.hpp"
#include "kit/widgets/access.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/labels.hpp"
#include "kit/widgets/meters.hpp"
#include "screens/main_menu/main_menu.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::screens::main_menu {

namespace {

using theme::TextRole;

// As the limit in a `min` this leaves the available width unchanged, so a card without a maximum
// needs no special case.
constexpr float kNoLimit = std::numeric_limits<float>::infinity();

// A card's row: the glyph at the left, then a column of the lines.
void stat_row(ui::Ui& ui, theme::Icon code_point, theme::Colour glyph_colour, float max_width,
              const std::function<void(ui::Ui&)>& lines) {
  const float width = std::min(ui.available_width(), max_width);
  ui.scope(ui::Layout::left_to_right(), [&](ui::Ui& row) {
    row.set_spacing({kit::kSpaceL, kit::kSpaceXs});
    kit::icon_glyph(row, code_point, 30.0F, glyph_colour);
    // Takes off the glyph's 30 and a gap of 16: a card limited to 300 leaves 254 for the lines.
    const float rest = std::max(width - 30.0F - 16.0F, 0.0F);
    row.scope(ui::Layout::top_down(), [&](ui::Ui& col) {
      // The lines get a region of exactly that width, because the enclosing column may reach
      // further right than the card's limit.
      ui::Ui inner(col.context(), col.painter(), ui::Rect::from_min_size(col.max_rect().min, {rest, col.max_rect().height()}),
                   ui::Layout::top_down(), col.make_id("lines"));
      inner.set_spacing({kit::kSpaceS, kit::kSpaceXs});
      lines(inner);
      // Claims the whole width with the height the lines used, so the row's size doesn't vary with
      // the length of the text.
      col.allocate_rect(ui::Rect{col.max_rect().min, {col.max_rect().min.x + rest, inner.min_rect().max.y}});
    });
  });
}

}  // namespace

// Level, title, XP line and bar all come from the one progress value computed here, so they can't
// disagree.
void level_card(ui::Ui& ui, Language lang, std::uint64_t xp_total, const theme::Palette& palette) {
  const goals::LevelProgress level = goals::level_for_xp(xp_total);
  const std::string title = level_title(lang, level.level);
  stat_row(ui, theme::Icon::award, palette.accent, 300.0F, [&](ui::Ui& col) {
    kit::place_label(col, kit::card_title_label(title), kit::Overflow::Truncate);
    kit::place_label(col, {xp_line(lang, level), TextRole::Small, palette.text_muted}, kit::Overflow::Truncate);
    const float row_h = col.painter().row_height(TextRole::Body);
    const ui::Response bar = col.allocate_exact_size({col.available_width(), row_h});
    // The bar is 8 high and centred in a space as tall as a body text line, which keeps the rhythm
    // of the lines above.
    const ui::Rect pill{{bar.rect.min.x, bar.rect.center().y - 4.0F}, {bar.rect.max.x, bar.rect.center().y + 4.0F}};
    const float fraction = level_fraction(level);
    kit::paint_progress_bar(col.painter(), pill, fraction, false, palette);
    // Reports the same fraction that is painted, under the level's title.
    kit::register_access({kit::Role::ProgressIndicator, title, true, std::nullopt, fraction, {}, bar.rect});
  });
}

void freeze_row(ui::Ui& ui, Language lang, const theme::Palette& palette) {
  const std::string_view text = tr(lang, Text::freeze_available);
  const float text_w = ui.painter().text_size(TextRole::Secondary, text).x;
  const ui::Response row = ui.horizontal(
      [&](ui::Ui& r) {
        r.set_spacing({kit::kSpaceS, 0.0F});
        // Pushes icon and text to the right edge: of 254 available, a text of 120, the icon of 16
        // and a gap of 8 leave 110 in front. If the text is too wide, the space is 0 and the row
        // starts at the left.
        r.add_space(kit::round_to_32nd(std::max(0.0F, r.available_width() - text_w - 16.0F - 8.0F)));
        kit::icon_glyph(r, theme::Icon::snowflake, 16.0F, palette.text_muted);
        r.label(text, TextRole::Secondary, palette.text_muted);
      },
      20.0F);
  // The tooltip should appear anywhere over the row, including its labels, so a copy of the
  // response gets a hover state taken from the row's rect.
  ui::Response hover = row;
  hover.hovered = kit::pointer_over(ui, row.rect);
  kit::hover_tooltip(ui, hover, tr(lang, Text::freeze_rule));
}

void streak_card(ui::Ui& ui, Language lang, const storage::StreakState& streak, std::int32_t today,
                 const theme::Palette& palette) {
  // The streak to show depends on today's date as well as the stored state, so the stored count
  // isn't used directly.
  const std::uint32_t days = kit::shown_streak(streak, today);
  stat_row(ui, theme::Icon::flame, palette.warning, kNoLimit, [&](ui::Ui& col) {
    kit::place_label(col, kit::card_title_label(streak_title(lang, days)), kit::Overflow::Truncate);
    if (freeze_available(streak, today)) freeze_row(col, lang, palette);
  });
}

void practice_card(ui::Ui& ui, Language lang, const workers::RequestState<double>& practice,
                   const theme::Palette& palette) {
  stat_row(ui, theme::Icon::target, palette.accent, kNoLimit, [&](ui::Ui& col) {
    kit::place_label(col, kit::card_title_label(tr(lang, Text::practice_today)), kit::Overflow::Truncate);
    const double* seconds = practice.value();
    // Without a value there are no minutes to show and no goal to compare, so the card ends here,
    // before the pointer is dereferenced below.
    if (seconds == nullptr) {
      kit::place_label(col, {std::string(tr(lang, Text::loading)), TextRole::Secondary, palette.text_muted});
      return;
    }
    col.horizontal(
        [&](ui::Ui& row) {
          row.set_spacing({kit::kSpaceS, 0.0F});
          row.label(practice_line(lang, kit::practice_minutes(*seconds)), TextRole::Secondary, palette.text_muted);
          // Reaching the goal exactly counts. The finite check is needed because infinity would
          // pass the comparison and show the chip.
          if (std::isfinite(*seconds) && *seconds >= kDailyGoalSeconds) {
            kit::chip(row, tr(lang, Text::daily_goal_reached), kit::ChipStyle::Strong);
          }
        },
        24.0F);
  });
}

}  // namespace tarlumen::app::screens::main_menu
