// The Achievements tab (the summary and ten cards in one or two columns) and the Range tab (the
// saved range with its voice type, the way to the range test, the measurements newest first).
#include <algorithm>

#include "kit/metrics.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/labels.hpp"
#include "screens/progress/draw.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::screens::progress {

using theme::Family;
using theme::Palette;
using theme::TextRole;

namespace {

// Lays out the Achievements and Range tabs from texts that are already built, so a frame only
// measures and paints. Heights are worked out before each card is drawn: the achievements page
// measures the cards of a row together and gives them one height, and the range card adds up its
// own content. The measuring code and the drawing code therefore have to use the same gaps,
// margins and text styles. Nothing here changes the screen; a click on the range test button
// travels back through the return values.
constexpr float kCardGap = kit::kCardGap;
constexpr float kCardMargin = kit::kSpaceL;
constexpr float kBadge = 36.0F;
constexpr float kTwoColumns = 760.0F;
constexpr float kRangeColumn = 640.0F;
constexpr float kRangeMargin = kit::kCardPadding;

// The text column of a card: title, description and status with 4 px between them.
float card_text_height(ui::Painter& painter, const AchievementInfo& info, const AchievementCard& card, Language lang,
                       float width) {
  return painter.text_size(TextRole::Strong, tr(lang, info.title), width).y + 4.0F +
         painter.text_size(TextRole::Secondary, tr(lang, info.description), width).y + 4.0F +
         painter.text_size(TextRole::Body, card.status, width).y;
}

// The 36-px badge holds a disc of radius 18. The ring has radius 17, so half of its 1.5-px stroke
// still ends at 17.75, inside the badge.
void paint_badge(ui::Ui& ui, ui::Rect r, bool unlocked, const Palette& palette) {
  if (!ui::rect_visible(ui, r)) return;
  ui::Painter& painter = ui.painter();
  const ui::Vec2 c = r.center();
  if (unlocked) {
    painter.circle_filled(c, 18.0F, palette.accent_soft);
    const std::string glyph = kit::glyph_text(theme::Icon::check);
    const ui::Vec2 s = painter.text_size(Family::Icons, 19.8F, glyph);
    // The glyph is placed by its top left corner, so half its measured size is taken off to centre
    // it.
    painter.text(c - s * 0.5F, Family::Icons, 19.8F, palette.accent, glyph);
  } else {
    painter.circle_stroke(c, 17.0F, {1.5F, palette.text_muted});
  }
}

void measurement_row(ui::Ui& ui, const MeasurementRow& row, float width, const Palette& palette) {
  // The space is taken before the visibility test: a row scrolled out of sight still has to count
  // towards the content height and push the next rows down.
  const ui::Rect r = ui.allocate_exact_size({width, kRowHeight}).rect;
  if (!ui::rect_visible(ui, r)) return;
  const float w = std::max(r.width() - 24.0F, 0.0F);
  const float centre = r.center().y;
  float x = r.min.x + 12.0F;
  // The shares add up to 1 of the width inside the 12-px insets. At 640 px, w is 616 and the cells
  // start at 12, 196.8 and 412.4; the last share ends at 628. The pointers refer to the caller's
  // row and are used only within this call.
  const std::array<std::pair<float, const std::string*>, 3> cells = {
      {{0.3F * w, &row.date}, {0.35F * w, &row.range}, {0.35F * w, &row.span}}};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Each cell gives up 12 px of its share as a gap to the next; on a very narrow row the width
    // stops at 0 instead of turning negative.
    const ui::Rect cell{{x, r.min.y}, {x + std::max(cells[i].first - 12.0F, 0.0F), r.max.y}};
    kit::elided_text(ui.painter(), cell, centre, *cells[i].second, TextRole::Body,
                     i == 1 ? palette.text : palette.text_muted);
    x += cells[i].first;
  }
  const float y = r.max.y - 0.5F;
  ui.painter().line({r.min.x, y}, {r.max.x, y}, {1.0F, palette.border});
}

}  // namespace

void achievement_card(ui::Ui& ui, const AchievementInfo& info, const AchievementCard& card, Language lang,
                      const Palette& palette, float width, float min_inner_height) {
  // The frame gets the shared inner height as a minimum, so a card with little text still matches
  // its taller neighbour.
  card_frame(ui, width, min_inner_height, kCardMargin, palette, [&](ui::Ui& inner) {
    inner.scope(ui::Layout::left_to_right(ui::Align::Min), [&](ui::Ui& row) {
      row.set_spacing({kit::kSpaceM, 0.0F});
      paint_badge(row, row.allocate_exact_size({kBadge, kBadge}).rect, card.unlocked, palette);
      // The text column takes what the badge and the spacing leave. achievements_page subtracts
      // the same parts for text_width, so the wrapping it measures is the wrapping drawn here.
      row.scope(ui::Layout::top_down(), [&](ui::Ui& col) {
        col.set_spacing({col.spacing().x, kit::kSpaceXs});
        kit::place_label(col, {std::string(tr(lang, info.title)), TextRole::Strong,
                               card.unlocked ? palette.text : palette.text_muted},
                         kit::Overflow::Wrap);
        kit::place_label(col, {std::string(tr(lang, info.description)), TextRole::Secondary, palette.text_muted},
                         kit::Overflow::Wrap);
        kit::place_label(col, {card.status, TextRole::Body, card.unlocked ? palette.accent : palette.text_muted},
                         kit::Overflow::Wrap);
      });
    });
  });
}

void achievements_page(ui::Ui& ui, const ProgressScreen& screen, Language lang, const Palette& palette) {
  ui::ScrollView view;  // scrolled by the wheel and the bar only
  ui::scroll_view(ui, "achievement_cards", ui.available_size(), view, [&](ui::Ui& area) {
    // No vertical spacing around the summary, so the explicit space below sets the distance to the
    // first card; the card gap applies from there on.
    area.set_spacing({kCardGap, 0.0F});
    kit::place_label(area, {screen.achievements_summary, TextRole::Body, palette.text_muted});
    area.add_space(kit::kSpaceS);
    area.set_spacing({kCardGap, kCardGap});
    const float available = area.available_width();
    // Exactly 760 px already gives two columns. With one column the gap term in the width is zero
    // and the card takes all of the available width.
    const std::size_t columns = available >= kTwoColumns ? 2 : 1;
    const float width = std::max((available - kCardGap * static_cast<float>(columns - 1)) / static_cast<float>(columns), 0.0F);
    const float text_width = std::max(width - 2.0F * (kCardMargin + 1.0F) - kBadge - 12.0F, 0.0F);
    const auto& table = achievement_table();
    // card_states is empty until the overview has arrived, so the smaller size keeps the index
    // valid for both lists and draws no cards before then.
    const std::size_t count = std::min(table.size(), screen.card_states.size());
    for (std::size_t first = 0; first < count; first += columns) {
      // With an odd count in two columns the last row holds a single card, which keeps its
      // one-column width.
      const std::size_t last = std::min(first + columns, count);
      // The cards of a row share the height of the tallest, at least 62 px in all.
      float inner = 62.0F - 2.0F * (kCardMargin + 1.0F);
      // The badge sets a second lower limit, for margins so large that 62 px less the frame would
      // leave under 36.
      inner = std::max(inner, kBadge);
      for (std::size_t i = first; i < last; ++i) {
        inner = std::max(inner, card_text_height(area.painter(), table[i], screen.card_states[i], lang, text_width));
      }
      // The row's height is the inner height plus margin and 1 px on both sides, the same sum that
      // was subtracted from 62 above.
      area.horizontal(
          [&](ui::Ui& row) {
            row.set_spacing({kCardGap, 0.0F});
            for (std::size_t i = first; i < last; ++i) {
              row.scope(ui::Layout::top_down(), [&](ui::Ui& cell) {
                achievement_card(cell, table[i], screen.card_states[i], lang, palette, width, inner);
              });
            }
          },
          inner + 2.0F * (kCardMargin + 1.0F));
    }
  });
}

// The height is added up first because card_frame needs it before the content runs. Both branches
// have to match the labels drawn below: three texts with two 8-px gaps for a saved range, or one
// warning line of at least 18 px.
bool range_card(ui::Ui& ui, const ProgressScreen& screen, Language lang, const Palette& palette, float width) {
  ui::Painter& painter = ui.painter();
  const float inner_width = std::max(width - 2.0F * (kRangeMargin + 1.0F), 0.0F);
  float inner = 0.0F;
  if (!screen.range_text.empty()) {
    // Only the voice text wraps, so it alone is measured against the inner width; the other two
    // count as single lines.
    inner = painter.row_height(TextRole::Body) + 8.0F + painter.row_height(TextRole::Title) + 8.0F +
            painter.text_size(TextRole::Body, screen.voice_text, inner_width).y;
  } else {
    inner = std::max(painter.row_height(TextRole::Body), 18.0F);
  }
  inner += 8.0F + 8.0F + 36.0F;  // the spacing, the space and the button
  bool clicked = false;
  card_frame(ui, width, inner, kRangeMargin, palette, [&](ui::Ui& col) {
    col.set_spacing({col.spacing().x, kit::kSpaceS});
    if (!screen.range_text.empty()) {
      kit::place_label(col, {std::string(tr(lang, Text::your_range)), TextRole::Body, palette.text_muted});
      kit::place_label(col, {screen.range_text, TextRole::Title, palette.text});
      kit::place_label(col, {screen.voice_text, TextRole::Body, palette.text_muted}, kit::Overflow::Wrap);
    } else {
      kit::icon_label(col, theme::Icon::triangle_alert, tr(lang, Text::vocal_range_not_measured), palette.warning);
    }
    col.add_space(kit::kSpaceS);
    // The click is carried out of the frame's callback through the captured flag.
    clicked = kit::icon_button(col, {std::nullopt, tr(lang, Text::take_range_test), 0.0F, theme::Icon::mic, true, false}).clicked;
  });
  return clicked;
}

bool range_page(ui::Ui& ui, const ProgressScreen& screen, Language lang, const Palette& palette) {
  bool clicked = false;
  ui::ScrollView view;
  ui::scroll_view(ui, "progress_range", ui.available_size(), view, [&](ui::Ui& area) {
    const float width = std::min(area.available_width(), kRangeColumn);
    // The column is at most 640 px wide: its items take that width.
    area.scope(ui::Layout::top_down(), [&](ui::Ui& col) {
      col.set_spacing({col.spacing().x, 0.0F});
      clicked = range_card(col, screen, lang, palette, width);
      // This leaves only the inner callback; the click stored just before is still returned.
      if (screen.measurement_rows.empty()) return;
      col.add_space(kit::kSpaceL);
      col.set_spacing({col.spacing().x, kit::kSpaceS});
      kit::section_header_link(col, tr(lang, Text::measurements), std::nullopt);
      // Spacing goes back to zero so that the rows touch and their dividing lines stay 44 px
      // apart.
      col.set_spacing({col.spacing().x, 0.0F});
      for (const MeasurementRow& row : screen.measurement_rows) measurement_row(col, row, width, palette);
    });
  });
  return clicked;
}

}  // namespace tarlumen::app::screens::progress
