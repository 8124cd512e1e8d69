// The results screen's drawing apart from the score card: the header with the song or exercise,
// the scrolling body with its cards (chart, breakdown, phrases) and the streak row, the bottom
// bar with its buttons, and the save-status line.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/app.hpp"
#include "kit/current_palette.hpp"
#include "kit/metrics.hpp"
#include "kit/paint/charts.hpp"
#include "kit/paint/cover_tile.hpp"
#include "kit/paint/pictogram.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/access.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/labels.hpp"
#include "kit/widgets/spinner.hpp"
#include "screens/results/card.hpp"
#include "screens/results/results.hpp"
#include "tarlumen/scoring/pitch.hpp"
#include "theme/texts.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::screens::results {

using theme::Palette;
using theme::TextRole;

namespace {

constexpr float kBottomBar = 56.0F;
constexpr float kBreakdownWidth = 360.0F;
// The plot height for narrow windows, where the cards stack and the body simply scrolls.
constexpr float kNarrowPlot = 180.0F;
constexpr float kGap = kit::kSpaceL;

std::string_view grade_name(Language lang, std::size_t index) {
  // In the order of the counts from phrase_counts_of(); the index is not checked and has to stay
  // below five.
  static constexpr std::array<Text, 5> kNames = {Text::judge_perfect, Text::judge_great, Text::judge_good,
                                                  Text::judge_ok, Text::judge_miss};
  return tr(lang, kNames[index]);
}

// Tells whether the streak row has anything to show. body() asks it twice, once to reserve height
// for the row when it sizes the plot and once to draw it, so both decisions agree. Without a save
// outcome there is no row.
bool streak_shown(const SaveState& save) {
  const finish::SaveOutcome* o = save.outcome();
  return o != nullptr && (o->day_counted_now || o->freeze_used || !o->new_achievements.empty());
}

// Has to add up the same title, caption, gaps and plot that chart_content() lays out, because a
// card fixes its height before its content is drawn.
float chart_inner_height(ui::Painter& painter, float plot_height) {
  return painter.row_height(TextRole::Subheading) + 2.0F + painter.row_height(TextRole::Small) + 2.0F +
         12.0F + plot_height;
}

// The title's row, a gap of 8 and three value rows of 40 each, as breakdown_content() draws them.
float breakdown_natural_height(ui::Painter& painter) { return painter.row_height(TextRole::Subheading) + 8.0F + 120.0F; }

// One value of the breakdown in its look.
void value_text(ui::Ui& ui, const BiasView& view, const Palette& palette) {
  // The caller lays this out from right to left, so the text placed first ends up at the right
  // edge and the glyph to its left.
  if (view.look == ValueLook::Warning) {
    kit::place_label(ui, {view.text, TextRole::Strong, palette.warning});
    ui.add_space(kit::kSpaceXs);
    if (view.glyph) kit::icon_glyph(ui, *view.glyph, 16.0F, palette.warning);
    return;
  }
  kit::text_line(ui, view.text, view.look == ValueLook::Emphasised, palette);
}

// Cells of a wrapping row: each item's size, placed left to right and wrapped at the width.
std::vector<ui::Rect> wrap_rects(ui::Vec2 origin, float width, const std::vector<ui::Vec2>& sizes, float spacing,
                                 float& height) {
  std::vector<ui::Rect> rects;
  float x = 0.0F;
  float y = 0.0F;
  float row = 0.0F;
  for (const ui::Vec2 s : sizes) {
    // An item at the start of a row stays there even when it is wider than the row, which avoids
    // an empty row before it. With a width of 100, a spacing of 8 and items 40 wide, the second
    // ends at 88 and the third would end at 136, so it wraps.
    if (x > 0.0F && x + s.x > width) {
      x = 0.0F;
      y += row + spacing;
      row = 0.0F;
    }
    rects.push_back(ui::Rect::from_min_size({origin.x + x, origin.y + y}, s));
    x += s.x + spacing;
    row = std::max(row, s.y);
  }
  // The height includes the last row but no spacing after it: two rows of 24 with a spacing of 8
  // give 56.
  height = sizes.empty() ? 0.0F : y + row;
  return rects;
}

struct PhraseCell {
  std::string name;
  std::string count;
  float name_width = 0.0F;
  float count_width = 0.0F;
};

std::vector<PhraseCell> phrase_cells(ui::Painter& painter, const scoring::SessionResult& result, Language lang) {
  const auto counts = phrase_counts_of(result);
  std::vector<PhraseCell> cells;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    PhraseCell c{std::string(grade_name(lang, i)), std::to_string(counts[i]), 0.0F, 0.0F};
    // The widths are kept because they are needed twice, for the cell's size when wrapping and for
    // placing the count behind the name when painting.
    c.name_width = painter.text_size(TextRole::Body, c.name).x;
    c.count_width = painter.text_size(TextRole::Strong, c.count).x;
    cells.push_back(std::move(c));
  }
  return cells;
}

// The sizes of the phrases row: "Phrases", 16 of space, then the five cells.
std::vector<ui::Vec2> phrase_sizes(ui::Painter& painter, const std::vector<PhraseCell>& cells, Language lang) {
  std::vector<ui::Vec2> sizes;
  const std::string_view title = tr(lang, Text::phrases);
  sizes.push_back(painter.text_size(TextRole::Subheading, title));
  // The space is an entry of its own in the list, which is why phrase_counts() finds the first
  // cell at index 2.
  sizes.push_back({16.0F - 8.0F, 0.0F});
  // 26 for the pictogram, the name, a gap of 8, the count and 16 at the end. phrase_counts()
  // paints at these same offsets, so the two have to change together. A name of 40 and a count of
  // 10 make a cell 100 wide.
  for (const PhraseCell& c : cells) sizes.push_back({c.name_width + 26.0F + 8.0F + c.count_width + 16.0F, 24.0F});
  return sizes;
}

}  // namespace

void title_column(ui::Ui& ui, const ResultsState& state, App& app, const Palette& palette) {
  const Language lang = app.settings.lang;
  ui::Painter& painter = ui.painter();
  // Takes 60 percent of the room, at most 420, and leaves out the picture's 48 and another 12.
  // With 800 available the cap applies and the column is 360 wide; with 500 it is 240.
  const float width = std::max(0.0F, std::min(0.6F * ui.available_width(), 420.0F) - 48.0F - 12.0F);
  const float title_row = painter.row_height(TextRole::Subheading);
  const float subtitle_row = painter.row_height(TextRole::Secondary);
  // The fixed size gives every title the same column, and a longer one is cut off by Truncate
  // instead of pushing the picture aside.
  ui.scope_sized({width, title_row + subtitle_row}, ui::Layout::top_down(), [&](ui::Ui& column) {
    column.set_spacing({0.0F, 0.0F});
    kit::place_label(column, {title_text(lang, *state.spec), TextRole::Subheading, palette.text},
                     kit::Overflow::Truncate);
    kit::place_label(column, {subtitle_text(lang, *state.spec), TextRole::Secondary, palette.text_muted},
                     kit::Overflow::Truncate);
  });
}

// Runs in a right-to-left row, so the order of the calls is the order from the right edge: titles,
// picture, then the heading in what is left.
void header_info(ui::Ui& ui, const ResultsState& state, App& app, const Palette& palette) {
  title_column(ui, state, app, palette);
  const ui::Response picture = ui.allocate_exact_size({48.0F, 48.0F});
  if (const core::ExerciseSong* exercise = state.exercise(); exercise != nullptr) {
    kit::exercise_thumbnail(ui.painter(), picture.rect, exercise->kind, palette);
  } else {
    const std::optional<std::string_view> path =
        state.cover_path ? std::optional<std::string_view>(*state.cover_path) : std::nullopt;
    // Anything that is not an exercise is taken to be a song, and song() is dereferenced without a
    // test. A state has to hold one of the two.
    kit::cover_tile(ui, picture.rect, 8, &app.covers, state.song()->song_id, path, palette);
  }
  // Switches back to left to right so that the heading starts at the left end of the remaining
  // room, not against the picture.
  ui.scope(ui::Layout::left_to_right(ui::Align::Center), [&](ui::Ui& title) {
    kit::place_label(title, {std::string(tr(app.settings.lang, Text::results)), TextRole::HeadingMedium, palette.text},
                     kit::Overflow::Truncate);
  });
}

ResultsAction draw_screen(ui::Ui& ui, const ResultsState& state, App& app, double input_time, bool focus_again) {
  const Palette palette = kit::current_palette(ui);
  const Language lang = app.settings.lang;
  const float width = ui.available_width();
  const bool narrow = is_narrow(width);
  // One action is returned per draw. The header, the body and the bottom bar are asked in that
  // order, and a later click replaces an earlier one.
  ResultsAction action = ResultsAction::None;
  ui.set_spacing({kit::kSpaceL, 0.0F});

  // Header: back button, then from the right the title column, the picture and "Results".
  ui.horizontal(
      [&](ui::Ui& row) {
        row.set_spacing({kit::kSpaceL, 0.0F});
        if (kit::icon_square_button(row, theme::Icon::chevron_left, tr(lang, Text::back)).clicked) action = ResultsAction::Back;
        row.scope(ui::Layout::right_to_left(ui::Align::Center), [&](ui::Ui& right) {
          right.set_spacing({kit::kSpaceM, 0.0F});
          header_info(right, state, app, palette);
        });
      },
      48.0F);
  ui.add_space(kGap);

  // Keeps room for the bottom bar, so it stays in place while the body scrolls. In a window lower
  // than the bar, the body's height becomes zero instead of negative.
  const float body_height = std::max(ui.available_size().y - kBottomBar, 0.0F);
  ui.scroll_area("results_body", {width, body_height}, [&](ui::Ui& scroll) {
    const ResultsAction a = body(scroll, state, app, palette, input_time, body_height, narrow);
    // Copied only when something was clicked; otherwise the body's None would erase a click on the
    // back button.
    if (a != ResultsAction::None) action = a;
  });

  // Bottom bar with a line along its top.
  const ui::Response bar = ui.allocate_exact_size({width, kBottomBar});
  const float line_y = bar.rect.min.y + 0.5F;  // on a pixel row, not between two
  ui.painter().line({bar.rect.min.x, line_y}, {bar.rect.max.x, line_y}, {1.0F, palette.border});
  // A separate Ui over the bar's rect, starting 12 below its top to keep the buttons clear of the
  // line. It fills from the right.
  ui::Ui row(ui.context(), ui.painter(), {{bar.rect.min.x, bar.rect.min.y + 12.0F}, bar.rect.max},
             ui::Layout::right_to_left(ui::Align::Center), ui.make_id("results_bottom_bar"));
  row.set_spacing({kit::kSpaceM, 0.0F});
  const ResultsAction b = bottom_bar(row, state, lang, narrow, focus_again);
  if (b != ResultsAction::None) action = b;
  return action;
}

ResultsAction body(ui::Ui& ui, const ResultsState& state, App& app, const Palette& palette, double input_time,
                   float body_height, bool narrow) {
  const Language lang = app.settings.lang;
  // The result is dereferenced without a test, so a state without one must not be drawn.
  const scoring::SessionResult& result = *state.result;
  ResultsAction action = ResultsAction::None;
  ui.set_spacing({kit::kSpaceS, kGap});
  const float width = ui.available_width();

  // In a narrow window the save status stands here, because bottom_left() leaves it out. The
  // condition repeats the cases in which save_status() draws something; without it a finished save
  // would leave an empty row above the score card.
  if (narrow && (too_short(state.active_s) || state.save_state.is_saving() || state.save_state.failure() != nullptr)) {
    ui.horizontal([&](ui::Ui& row) {
      row.set_spacing({0.0F, 0.0F});
      if (ResultsScreen::save_status(row, state.save_state, state.active_s, lang)) action = ResultsAction::RetrySave;
    });
    // The item spacing already adds kGap after the row, so this correction brings the distance to
    // the score card to kSpaceS.
    ui.add_space(kit::kSpaceS - kGap);
  }

  // The score card.
  const kit::Look look = kit::look(ui);
  const float inner_width = std::max(width - 2.0F * kCardMargin, 0.0F);
  const CardMode mode = card_mode(inner_width);
  // High contrast swaps the soft accent fill for black and adds an outline to mark the card's
  // edge. The score card has no outline otherwise, unlike the standard cards.
  CardStyle score_style{look.high_contrast() ? theme::Colour::rgb(0x000000) : palette.accent2_soft,
                        look.high_contrast() ? std::optional<theme::Stroke>(look.inactive_outline) : std::nullopt,
                        {kCardMargin, kCardMargin, kCardMargin, kCardMargin}};
  // The height depends on the mode, and the mode on the inner width, so both are settled before
  // the card is drawn. The returned rect then tells the plot calculation how much of the body is
  // used.
  const ui::Rect score = card(ui, width, score_card_height(mode), score_style, [&](ui::Ui& inner) {
    score_card(inner, result, app, palette, state, mode, input_time);
  });

  // The chart and the breakdown.
  const CardStyle standard = standard_card(look);
  if (!narrow) {
    // Collects what else needs room in the body, so that wide_plot_height() can size the plot from
    // it. The phrases and streak flags have to match the conditions under which those rows are
    // drawn further down.
    PlotInputs in;
    in.body_height = body_height;
    in.score_card_used = score.height() + kGap;
    in.interact_height = 36.0F;
    in.title_row = ui.painter().row_height(TextRole::Subheading);
    in.caption_row = ui.painter().row_height(TextRole::Small);
    in.phrases = !result.phrases.empty();
    in.streak = streak_shown(state.save_state);
    // A score that is not a finite number gets a fixed plot height of 140 instead of a calculated
    // one.
    const float plot = std::isfinite(static_cast<double>(result.score)) ? wide_plot_height(in) : 140.0F;
    wide_row(ui, state, lang, palette, plot);
  } else {
    chart_card(ui, state, lang, palette, width, kNarrowPlot);
    // Stacked under the chart, the breakdown has no neighbour to match, so a minimum of zero
    // leaves it at its natural height.
    breakdown_card(ui, result, lang, palette, width, 0.0F);
  }

  if (!result.phrases.empty()) {
    const std::vector<PhraseCell> cells = phrase_cells(ui.painter(), result, lang);
    float rows = 0.0F;
    // A trial run for the height alone; the rects are thrown away. The width has to equal the
    // inner width that the card gives phrase_counts(), which is the full width less the side
    // margins and the outline. If they differed, the cells could wrap into another number of rows
    // than the card has room for.
    wrap_rects({}, std::max(width - 50.0F, 0.0F), phrase_sizes(ui.painter(), cells, lang), 8.0F, rows);
    CardStyle phrases = standard;
    phrases.margin = {kit::kSpaceXl, kit::kSpaceXl, kit::kSpaceM, kit::kSpaceM};
    card(ui, width, rows, phrases, [&](ui::Ui& inner) { phrase_counts(inner, result, lang, palette); });
  }

  // streak_shown() has already established that the outcome is not null.
  if (streak_shown(state.save_state)) streak_row(ui, *state.save_state.outcome(), lang, palette);
  return action;
}

void wide_row(ui::Ui& ui, const ResultsState& state, Language lang, const Palette& palette, float plot_height) {
  const float width = ui.available_width();
  const float chart_width = std::max(width - kBreakdownWidth - kGap, 0.0F);
  // The card's outer height: its content, both margins and one unit of outline at the top and at
  // the bottom.
  const float chart_outer = chart_inner_height(ui.painter(), plot_height) + 2.0F * kCardMargin + 2.0F;
  ui.scope_sized({width, chart_outer}, ui::Layout::left_to_right(ui::Align::Min), [&](ui::Ui& row) {
    row.set_spacing({kGap, 0.0F});
    chart_card(row, state, lang, palette, chart_width, plot_height);
    // Takes the margins and outline off again, so the breakdown gets the chart's inner height as
    // its minimum and both cards end level. Should its own rows need more, it grows taller than
    // the chart.
    breakdown_card(row, *state.result, lang, palette, kBreakdownWidth, chart_outer - 2.0F * kCardMargin - 2.0F);
  });
}

void chart_card(ui::Ui& ui, const ResultsState& state, Language lang, const Palette& palette, float width,
                float plot_height) {
  card(ui, width, chart_inner_height(ui.painter(), plot_height), standard_card(kit::look(ui)),
       [&](ui::Ui& inner) { chart_content(inner, state, lang, palette, plot_height); });
}

void chart_content(ui::Ui& ui, const ResultsState& state, Language lang, const Palette& palette, float plot_height) {
  ui.set_spacing({kit::kSpaceS, 0.0F});
  kit::semibold_label(ui, tr(lang, Text::deviation_over_song), palette.text);
  ui.add_space(kit::kSpace2xs);
  kit::place_label(ui, {std::string(tr(lang, Text::in_cents)), TextRole::Small, palette.text_muted});
  ui.add_space(kit::kSpace2xs + kit::kSpaceM);
  // The tolerance depends on the difficulty that was played, so the same deviations can be drawn
  // against a different tolerance.
  const float tolerance = scoring::tolerance(state.spec->difficulty).notes;
  std::vector<kit::DeviationPoint> points;
  points.reserve(state.result->deviations.size());
  for (const scoring::DeviationPoint& d : state.result->deviations) points.push_back({d.time_s, d.cents});
  kit::paint_deviation_chart(ui, points, state.duration_s, tolerance, plot_height, palette,
                             tr(lang, Text::no_data));
}

void breakdown_card(ui::Ui& ui, const scoring::SessionResult& result, Language lang, const Palette& palette,
                    float width, float min_inner_height) {
  // The larger of the two heights, so the three rows fit even beside a low chart.
  const float inner = std::max(breakdown_natural_height(ui.painter()), min_inner_height);
  card(ui, width, inner, standard_card(kit::look(ui)),
       [&](ui::Ui& content) { breakdown_content(content, result, lang, palette); });
}

void breakdown_content(ui::Ui& ui, const scoring::SessionResult& result, Language lang, const Palette& palette) {
  ui.set_spacing({kit::kSpaceS, 0.0F});
  kit::semibold_label(ui, tr(lang, Text::performance_breakdown), palette.text);
  ui.add_space(kit::kSpaceS);
  // A local table keeps each label beside its formatted value. Adding a row also means raising the
  // 120 in breakdown_natural_height().
  const struct {
    Text label;
    BiasView value;
  } rows[] = {{Text::mean_error, cents_view(lang, result.mean_abs_error_cents)},
              {Text::bias, bias_view(lang, result.bias_cents)},
              {Text::long_notes, cents_view(lang, result.stability_cents)}};
  for (const auto& r : rows) {
    ui.horizontal(
        [&](ui::Ui& line) {
          kit::place_label(line, {std::string(tr(lang, r.label)), TextRole::Body, palette.text});
          // The label is placed first from the left; this scope then fills the rest of the row
          // from the right, which lines the values up at the card's right edge.
          line.scope(ui::Layout::right_to_left(ui::Align::Center), [&](ui::Ui& right) {
            right.set_spacing({0.0F, 0.0F});
            value_text(right, r.value, palette);
          });
        },
        40.0F);
  }
}

// Paints the cells at positions computed by hand, since a wrapping row is not laid out by the Ui
// here. It repeats the measuring and wrapping that body() did for the card's height, from the same
// result and language.
void phrase_counts(ui::Ui& ui, const scoring::SessionResult& result, Language lang, const Palette& palette) {
  ui::Painter& painter = ui.painter();
  const std::vector<PhraseCell> cells = phrase_cells(painter, result, lang);
  float height = 0.0F;
  const ui::Rect area = ui.max_rect();
  const auto rects = wrap_rects(area.min, area.width(), phrase_sizes(painter, cells, lang), 8.0F, height);
  // Items of a row are centred on its tallest item (24).
  const float title_h = rects[0].height();
  painter.text({rects[0].min.x, rects[0].min.y + (24.0F - title_h) / 2.0F}, TextRole::Subheading, palette.text,
               tr(lang, Text::phrases));
  // In the order of grade_name(), like the colours below: two grades share the check, two share
  // the wave, and a miss gets the cross.
  static constexpr std::array<kit::PictogramKind, 5> kKinds = {
      kit::PictogramKind::Check, kit::PictogramKind::Check, kit::PictogramKind::Wave, kit::PictogramKind::Wave,
      kit::PictogramKind::Cross};
  const std::array<theme::Colour, 5> colours = {palette.success, palette.success, palette.warning, palette.warning,
                                                palette.error};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Skips the title at index 0 and the space at index 1.
    const ui::Rect cell = rects[i + 2];
    // The room is claimed before the visibility test, so a cell scrolled out of view still counts
    // in the layout.
    ui.allocate_rect(cell);
    if (!ui::rect_visible(ui, cell)) continue;
    // Name and count are painted as two separate texts but registered as one label, such as "Name:
    // 4".
    kit::register_access({kit::Role::Label, cells[i].name + ": " + cells[i].count, true, std::nullopt, std::nullopt, {},
                          cell});
    const float mid = cell.center().y;
    kit::paint_pictogram(painter, cell.min.x + 9.0F, mid, 14.0F, kKinds[i], colours[i]);
    const float name_h = painter.row_height(TextRole::Body);
    painter.text({cell.min.x + 26.0F, mid - name_h / 2.0F}, TextRole::Body, palette.text, cells[i].name);
    const float count_h = painter.row_height(TextRole::Strong);
    painter.text({cell.min.x + 26.0F + cells[i].name_width + 8.0F, mid - count_h / 2.0F}, TextRole::Strong,
                 palette.text, cells[i].count);
  }
  // Claims the full width and the height of all rows, including the title, which was painted
  // without taking any room.
  ui.allocate_rect(ui::Rect::from_min_size(area.min, {area.width(), height}));
}

// Builds a list of items, measures them, wraps them and then paints them. The list comes first
// because the row's height has to be known before room is allocated, and it depends on how the
// items wrap. An item's index links its entry, its size and its rect, so each entry needs exactly
// one size.
void streak_row(ui::Ui& ui, const finish::SaveOutcome& outcome, Language lang, const Palette& palette) {
  ui::Painter& painter = ui.painter();
  enum class Kind : std::uint8_t { Glyph, Chip, Title, Space };
  struct Item {
    Kind kind;
    std::string text;
    theme::Icon glyph{};  // Kind::Glyph only
    theme::Colour colour;
    std::string hover;
  };
  std::vector<Item> items;
  // A used freeze also brings up the streak chip, even when the day was not counted now;
  // streak_chip_text() is told which case it is.
  if (outcome.day_counted_now || outcome.freeze_used) {
    items.push_back({Kind::Glyph, {}, theme::Icon::flame, palette.accent, {}});
    items.push_back({Kind::Chip, streak_chip_text(lang, outcome.streak_days, outcome.day_counted_now), {}, {}, {}});
    if (outcome.freeze_used) {
      items.push_back({Kind::Glyph, {}, theme::Icon::snowflake, palette.accent2, {}});
      items.push_back({Kind::Chip, std::string(tr(lang, Text::freeze_used)), {}, {}, {}});
    }
    items.push_back({Kind::Space, {}, {}, {}, {}});
  }
  if (!outcome.new_achievements.empty()) {
    items.push_back({Kind::Glyph, {}, theme::Icon::award, palette.accent, {}});
    items.push_back({Kind::Title, std::string(tr(lang, Text::new_achievements)), {}, palette.text, {}});
    for (const goals::AchievementId id : outcome.new_achievements) {
      // The texts are read in pairs counted from first_song, the name and then the tooltip. An id
      // with the value 3 takes the texts 6 and 7 places after it, so the order of the ids and of
      // the texts has to stay the same.
      const auto n = static_cast<unsigned>(id);
      items.push_back({Kind::Chip, std::string(tr(lang, theme::text_after(Text::first_song, 2 * n))), {}, {},
                       std::string(tr(lang, theme::text_after(Text::first_song, 2 * n + 1)))});
    }
  }
  std::vector<ui::Vec2> sizes;
  for (const Item& item : items) {
    switch (item.kind) {
      case Kind::Glyph: sizes.push_back({16.0F, 24.0F}); break;
      // The chip's text plus 24 in all for its sides; chip_text() paints from the left edge of
      // this cell.
      case Kind::Chip: sizes.push_back({painter.text_size(TextRole::Chip, item.text).x + 24.0F, 24.0F}); break;
      case Kind::Title: sizes.push_back({painter.text_size(TextRole::Strong, item.text).x, 24.0F}); break;
      case Kind::Space: sizes.push_back({12.0F, 24.0F}); break;
    }
  }
  float height = 0.0F;
  const float width = ui.available_width();
  // The first pass finds the height, using an origin of zero because the real one is not known
  // until the room is allocated. The second pass has the same width and sizes, so it wraps at the
  // same items and only shifts the rects.
  wrap_rects({}, width, sizes, 8.0F, height);
  const ui::Vec2 start = ui.allocate_exact_size({width, height}).rect.min;
  const auto rects = wrap_rects(start, width, sizes, 8.0F, height);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    const ui::Rect r = rects[i];
    const float mid = r.center().y;
    switch (item.kind) {
      case Kind::Glyph: {
        // The index in the id keeps the glyph cells apart, as one row can hold up to three of
        // them.
        ui::Ui cell(ui.context(), painter, r, ui::Layout::left_to_right(ui::Align::Center), ui.make_id("#glyph" + std::to_string(i)));
        kit::icon_glyph(cell, item.glyph, 16.0F, item.colour);
        break;
      }
      case Kind::Chip: {
        kit::chip_text(painter, r.min.x, mid, item.text, TextRole::Chip, kit::ChipStyle::Strong, palette);
        // Achievement chips carry a tooltip text; the streak and freeze chips do not and so claim
        // no hover area.
        if (!item.hover.empty()) {
          const ui::Response hover = ui.allocate_rect(r, ui::Sense::Hover, item.text);
          kit::hover_tooltip(ui, hover, item.hover);
        }
        break;
      }
      case Kind::Title: {
        const float h = painter.row_height(TextRole::Strong);
        painter.text({r.min.x, mid - h / 2.0F}, TextRole::Strong, item.colour, item.text);
        break;
      }
      case Kind::Space: break;
    }
  }
}

ResultsAction bottom_bar(ui::Ui& ui, const ResultsState& state, Language lang, bool narrow, bool focus_again) {
  ResultsAction action = ResultsAction::None;
  // Read before the first button is placed, because each button takes some of the available width.
  const float bar_width = ui.available_width();
  kit::IconButton again;
  again.label = tr(lang, Text::again);
  again.icon = theme::Icon::rotate_ccw;
  // A quarter of the bar, up to 150: a bar of 400 gives 100, one of 800 gives 150.
  again.min_width = std::min(0.25F * bar_width, 150.0F);
  const ui::Response again_button = kit::icon_button(ui, again);
  // Focus is moved only when the caller asks for it and the button has an id to receive it.
  if (focus_again && again_button.id != 0) ui::inject_focus(again_button.id);
  if (again_button.clicked) action = ResultsAction::Again;

  kit::IconButton list;
  list.label = tr(lang, state.is_exercise() ? Text::to_exercises : Text::to_songs);
  list.icon = state.is_exercise() ? theme::Icon::bar_chart : theme::Icon::music_notes;
  list.secondary = true;
  if (kit::icon_button(ui, list).clicked) action = ResultsAction::ToList;

  // The buttons above fill the bar from the right. This scope takes the remaining room and starts
  // at its left end, where the menu button goes.
  ui.scope(ui::Layout::left_to_right(ui::Align::Center), [&](ui::Ui& left) {
    left.set_spacing({0.0F, 0.0F});
    const ResultsAction a = bottom_left(left, state, lang, narrow);
    if (a != ResultsAction::None) action = a;
  });
  return action;
}

ResultsAction bottom_left(ui::Ui& ui, const ResultsState& state, Language lang, bool narrow) {
  // With little width the menu button shrinks to its icon and the save status is left out, since
  // body() shows it above the score card.
  if (narrow) {
    return kit::icon_square_button(ui, theme::Icon::home, tr(lang, Text::to_menu)).clicked ? ResultsAction::ToMenu
                                                                                : ResultsAction::None;
  }
  ResultsAction action = ResultsAction::None;
  kit::IconButton menu;
  menu.label = tr(lang, Text::to_menu);
  menu.icon = theme::Icon::home;
  menu.secondary = true;
  if (kit::icon_button(ui, menu).clicked) action = ResultsAction::ToMenu;
  ui.add_space(kit::kSpaceS);
  // A click on retry replaces a click on the menu button should both arrive in one draw.
  if (ResultsScreen::save_status(ui, state.save_state, state.active_s, lang)) action = ResultsAction::RetrySave;
  return action;
}

}  // namespace tarlumen::app::screens::results

namespace tarlumen::app::screens::results {

using theme::Palette;
using theme::TextRole;

// Draws at most one message and returns true only in the draw in which retry was clicked. The
// tests go by priority: too short, saving, failed. When none applies, nothing is drawn and no room
// is taken. A new case here also belongs in the condition at the top of body(), or narrow windows
// will not show it.
bool ResultsScreen::save_status(ui::Ui& ui, const SaveState& save, double active_s, Language lang) {
  const Palette palette = kit::current_palette(ui);
  // Comes first, so a short attempt gets this message whatever the save state says, and no retry
  // button is offered.
  if (results::too_short(active_s)) {
    kit::place_label(ui, {std::string(tr(lang, Text::attempt_too_short)), TextRole::Secondary, palette.text_muted},
                     kit::Overflow::Truncate);
    return false;
  }
  if (save.is_saving()) {
    kit::spinner(ui, 16.0F);
    ui.add_space(kit::kSpaceS);
    kit::place_label(ui, {std::string(tr(lang, Text::saving_result)), TextRole::Secondary, palette.text_muted});
    return false;
  }
  if (save.failure() != nullptr) {
    kit::icon_glyph(ui, theme::Icon::triangle_alert, 16.0F, palette.warning);
    ui.add_space(kit::kSpaceS);
    kit::place_label(ui, {std::string(tr(lang, Text::result_not_saved)), TextRole::Secondary, palette.text});
    ui.add_space(kit::kSpaceM);
    kit::IconButton retry;
    retry.label = tr(lang, Text::retry_saving);
    retry.secondary = true;
    return kit::icon_button(ui, retry).clicked;
  }
  return false;
}

}  // namespace tarlumen::app::screens::results
