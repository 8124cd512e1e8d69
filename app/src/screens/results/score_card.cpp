// The score card of the results body: the grade ring, the score with its record line, accuracy
// and maximum combo, and the level bar counting up once the save is back, in one, two or three
// rows by the card's width.
#include <algorithm>
#include <cmath>

#include "app/app.hpp"
#include "kit/format.hpp"
#include "kit/metrics.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/access.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/labels.hpp"
#include "kit/widgets/meters.hpp"
#include "screens/results/results.hpp"
#include "theme/texts.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::screens::results {

using theme::Family;
using theme::Palette;
using theme::TextRole;

namespace {

// Lays out and paints the score card from the finished result and the state of its save.
// score_card splits the card into rows by mode, score_row fills the first from left to right, and
// the level bar goes at the end of that row or beneath the rows. The record line, the XP chip and
// the level-up chip depend on a saved outcome, so they appear once the save is back. Rows and
// dividers share this height, which score_card_height also counts on.
constexpr float kRowHeight = 100.0F;
constexpr ui::Font kGradeLetter{Family::Bold, 52.0F};

// A 49 x 100 cell with a vertical line through its centre.
void divider(ui::Ui& ui, const Palette& palette) {
  const ui::Rect r = ui.allocate_exact_size({49.0F, kRowHeight}).rect;
  // The half point puts the 1-wide line in the middle of a pixel column at a scale of one, instead
  // of across two.
  const float x = std::round(r.center().x) + 0.5F;
  ui.painter().line({x, r.min.y + 8.0F}, {x, r.max.y - 8.0F}, {1.0F, palette.border_strong});
}

// Empty while the save is idle, running or failed; score_column then leaves out the record row
// altogether.
std::optional<std::string> record_of(Language lang, std::uint32_t score, const SaveState& save) {
  const finish::SaveOutcome* outcome = save.outcome();
  if (outcome == nullptr) return std::nullopt;
  return kit::record_text(lang, score, outcome->is_record, outcome->previous_best);
}

}  // namespace

// The mode must be the one the caller sized the frame by, since the rows drawn here add up to
// score_card_height(mode).
void score_card(ui::Ui& ui, const scoring::SessionResult& result, App& app, const Palette& palette,
                const ResultsState& state, CardMode mode, double input_time) {
  const float width = ui.available_width();
  // Any spacing between the rows would add to the fixed heights and overflow the card.
  ui.set_spacing({0.0F, 0.0F});
  ui.scope_sized({width, kRowHeight}, ui::Layout::left_to_right(ui::Align::Center), [&](ui::Ui& row) {
    row.set_spacing({0.0F, 0.0F});
    score_row(row, result, app, palette, state, mode, input_time);
  });
  // The narrowest card has no room for the stats beside the score, so score_row stops before them
  // and they get this row.
  if (mode == CardMode::ThreeRows) {
    ui.scope_sized({width, kRowHeight}, ui::Layout::left_to_right(ui::Align::Center), [&](ui::Ui& row) {
      row.set_spacing({0.0F, 0.0F});
      stats_row(row, result, app.settings.lang, palette);
    });
  }
  // In OneRow the bar was already drawn by score_row, at the full row height.
  if (mode != CardMode::OneRow) ResultsScreen::xp_bar(ui, state, app, width, 56.0F, palette, input_time);
}

// Places grade, score, stats and level bar in that order, returning early when the mode moves the
// rest to rows of their own.
void score_row(ui::Ui& ui, const scoring::SessionResult& result, App& app, const Palette& palette,
               const ResultsState& state, CardMode mode, double input_time) {
  const Language lang = app.settings.lang;
  const ui::Rect badge = ui.allocate_exact_size({96.0F, 96.0F}).rect;
  const std::string_view letter = scoring::grade_letter(result.score);
  // The cell is allocated either way, so scrolling the badge out of view skips the painting
  // without shifting the layout.
  if (ui::rect_visible(ui, badge)) {
    // The letter is painted directly rather than placed as a label, so its accessible text is
    // registered by hand.
    kit::register_access({kit::Role::Label, std::string(tr(lang, Text::grade)) + " " + std::string(letter), true,
                          std::nullopt, std::nullopt, {}, badge});
    ui::Painter& painter = ui.painter();
    const ui::Vec2 c = badge.center();
    painter.circle_stroke(c, 46.0F, {4.0F, palette.accent2});
    const ui::Vec2 s = painter.text_size(kGradeLetter, letter);
    painter.text({c.x - s.x / 2.0F, c.y - s.y / 2.0F}, kGradeLetter, palette.text, letter);
  }
  ui.add_space(kit::kSpaceXl);
  ui.scope_sized({250.0F, kRowHeight}, ui::Layout::top_down(), [&](ui::Ui& column) {
    score_column(column, result, lang, palette, state.save_state);
  });
  if (mode == CardMode::ThreeRows) return;
  divider(ui, palette);
  stats_row(ui, result, lang, palette);
  if (mode != CardMode::OneRow) return;
  divider(ui, palette);
  // The level bar takes whatever width the fixed cells to its left have left over.
  ResultsScreen::xp_bar(ui, state, app, ui.available_width(), kRowHeight, palette, input_time);
}

// Measures the lines first, then pads the top by half of the spare height, so the block sits
// centred in the row with or without a record.
void score_column(ui::Ui& ui, const scoring::SessionResult& result, Language lang, const Palette& palette,
                  const SaveState& save) {
  ui::Painter& painter = ui.painter();
  const std::optional<std::string> record = record_of(lang, result.score, save);
  // At least 16, the size of the trophy icon that record_line may draw.
  const float record_row = record ? std::max(painter.row_height(TextRole::Tag), 16.0F) : 0.0F;
  // The 4 stands for the gap added before the record line; change both together or the block is no
  // longer centred.
  const float content = painter.row_height(TextRole::BigValue) + painter.row_height(TextRole::Body) +
                        (record ? record_row + 4.0F : 0.0F);
  ui.set_spacing({0.0F, 0.0F});
  // With lines of 44 and 20 plus a record of 16 + 4 the content is 84, leaving 8 above. Taller
  // content than the row gets no padding instead of a negative one.
  ui.add_space(kit::round_to_32nd(std::max(kRowHeight - content, 0.0F) / 2.0F));
  kit::place_label(ui, {std::to_string(result.score), TextRole::BigValue, palette.text});
  kit::place_label(ui, {std::string(tr(lang, Text::score)), TextRole::Body, palette.text_muted});
  if (!record) return;
  ui.add_space(kit::kSpaceXs);
  // Dereferencing the outcome is sound here because record_of returns a text only when there is
  // one.
  ui.scope_sized({ui.available_width(), record_row}, ui::Layout::left_to_right(ui::Align::Center),
                 [&](ui::Ui& line) { record_line(line, *save.outcome(), *record, palette); });
}

// A new record gets the trophy and the accent colour; otherwise the text is muted. It is truncated
// because the score column has a fixed width.
void record_line(ui::Ui& ui, const finish::SaveOutcome& outcome, std::string_view text, const Palette& palette) {
  ui.set_spacing({kit::kSpaceS, 0.0F});
  if (outcome.is_record) kit::icon_glyph(ui, theme::Icon::trophy, 16.0F, palette.accent);
  kit::place_label(ui, {std::string(text), TextRole::Tag, outcome.is_record ? palette.accent : palette.text_muted},
                   kit::Overflow::Truncate);
}

// Used inside the first row and, in ThreeRows, as a row of its own; the caller sets the row's
// height and alignment.
void stats_row(ui::Ui& ui, const scoring::SessionResult& result, Language lang, const Palette& palette) {
  kit::big_value(ui, 130.0F, accuracy_text(result.accuracy), tr(lang, Text::accuracy), palette);
  divider(ui, palette);
  kit::big_value(ui, 150.0F, combo_text(result.max_combo), tr(lang, Text::max_combo), palette);
}

// Centres a label row and a bar in the given height. With a label row of 24 the content is 24 + 12
// + 10 = 46, so 27 is left above at height 100 and 5 at height 56.
void level_block(ui::Ui& ui, const LevelView& view, const finish::SaveOutcome* outcome, Language lang,
                 const Palette& palette, float width, float height) {
  const float row_height = std::max(ui.painter().row_height(TextRole::Lead), 24.0F);
  const float content = row_height + 12.0F + 10.0F;
  // The remaining width can fall below zero in a tight row, so it is held at zero before it
  // becomes a size.
  const float w = std::max(width, 0.0F);
  ui.scope_sized({w, std::max(height, 0.0F)}, ui::Layout::top_down(), [&](ui::Ui& block) {
    block.set_spacing({0.0F, 0.0F});
    block.add_space(kit::round_to_32nd(std::max(height - content, 0.0F) / 2.0F));
    block.scope_sized({w, row_height}, ui::Layout::left_to_right(ui::Align::Center),
                      [&](ui::Ui& row) { level_label_row(row, view, outcome, lang, palette, row_height); });
    // This gap is the 12 counted in content above.
    block.add_space(kit::kSpaceM);
    const ui::Rect bar = block.allocate_exact_size({w, 10.0F}).rect;
    kit::paint_progress_bar(block.painter(), bar, view.fraction, false, palette);
    // The bar is painted, not a widget, so its level and fraction are registered here. They are
    // the animated values and follow the count-up.
    kit::register_access({kit::Role::ProgressIndicator,
                          std::string(tr(lang, Text::level)) + " " + std::to_string(view.level), true, std::nullopt,
                          static_cast<double>(view.fraction), {}, bar});
  });
}

void level_label_row(ui::Ui& ui, const LevelView& view, const finish::SaveOutcome* outcome, Language lang,
                     const Palette& palette, float row_height) {
  (void)row_height;
  ui.set_spacing({kit::kSpaceS, 0.0F});
  const std::string level = std::string(tr(lang, Text::level)) + " " + std::to_string(view.level);
  kit::place_label(ui, {level, TextRole::Lead, palette.text});
  // Without a saved outcome there is no gain to report, so the row ends after the level.
  if (outcome == nullptr) return;
  ui.add_space(kit::kSpaceS);
  kit::chip(ui, xp_gained_text(lang, outcome->xp), kit::ChipStyle::Soft);
  // Compares the outcome's levels, not the animated one, so the chip is there from the first frame
  // of the count-up.
  if (outcome->level_after > outcome->level_before) kit::chip(ui, tr(lang, Text::level_up), kit::ChipStyle::Strong);
}

}  // namespace tarlumen::app::screens::results

namespace tarlumen::app::screens::results {

using theme::Family;
using theme::Palette;

// Joins the pure level_view rule to the app: it supplies the saved outcome and the profile's
// total, then draws the view. Without an active profile the total is 0.
void ResultsScreen::xp_bar(ui::Ui& ui, const ResultsState& state, App& app, float width, float height,
                           const Palette& palette, double input_time) {
  const finish::SaveOutcome* outcome = state.save_state.outcome();
  const std::uint64_t xp = app.active_profile ? app.active_profile->xp_total : 0;
  const results::LevelView view = results::level_view(outcome, xp, state.xp_anim_start, input_time);
  // Each animated frame asks for the next one; without this the bar could stall until some input
  // caused a redraw. The requests end when progress reaches 1.
  if (view.animating) app.host().request_repaint();
  results::level_block(ui, view, outcome, app.settings.lang, palette, width, height);
}

}  // namespace tarlumen::app::screens::results
