// The History tab: the column header, the list of 44-px rows of which only the visible range
// is laid out, keyboard scrolling, and the footer with the count or "Loading…".
#include <algorithm>
#include <cmath>

#include "kit/metrics.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/labels.hpp"
#include "screens/progress/draw.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::screens::progress {

using theme::Family;
using theme::Palette;
using theme::TextRole;

namespace {

constexpr float kInset = 12.0F;
constexpr float kFooterSpace = 28.0F;
constexpr theme::Font kGradeCell{Family::Bold, 16.0F};

constexpr std::array<Text, kColumns> kColumnTitles = {Text::date,       Text::mode,   Text::song_or_exercise,
                                                      Text::difficulty, Text::points, Text::accuracy,
                                                      Text::grade};

// The cell of column `i` in a row: it starts where the previous one ends and keeps 12 px free.
template <typename F>
void for_each_cell(ui::Rect row, const std::array<float, kColumns>& widths, F paint) {
  float x = row.min.x + kInset;
  for (std::size_t i = 0; i < kColumns; ++i) {
    if (widths[i] > 0.0F) paint(i, ui::Rect{{x, row.min.y}, {x + std::max(widths[i] - 12.0F, 0.0F), row.max.y}});
    x += widths[i];
  }
}

std::string_view row_text(const kit::HistoryRowTexts& t, std::size_t column) {
  switch (column) {
    case 0: return t.date;
    case 1: return t.mode;
    case 2: return t.title;
    case 3: return t.difficulty;
    case 4: return t.points;
    case 5: return t.accuracy;
    default: return t.grade;
  }
}

ScrollKeys list_keys(ui::Ui& ui) {
  return {kit::key_presses(ui, ui::Key::Home),   kit::key_presses(ui, ui::Key::End),
          kit::key_presses(ui, ui::Key::Up),     kit::key_presses(ui, ui::Key::Down),
          kit::key_presses(ui, ui::Key::PageUp), kit::key_presses(ui, ui::Key::PageDown)};
}

void header_row(ui::Ui& ui, const std::array<float, kColumns>& widths, Language lang, const Palette& palette) {
  const ui::Rect r = ui.allocate_exact_size({ui.available_width(), kHeaderRowHeight}).rect;
  // The line runs across; the titles stand over the rows' columns.
  const float centre = r.center().y;
  for_each_cell(r, widths, [&](std::size_t i, ui::Rect cell) {
    kit::elided_text(ui.painter(), cell, centre, tr(lang, kColumnTitles[i]), TextRole::Hint, palette.text_muted);
  });
  const float y = r.max.y - 0.5F;
  ui.painter().line({r.min.x, y}, {r.max.x, y}, {1.0F, palette.border_strong});
}

void paint_row(ui::Painter& painter, ui::Rect r, const kit::HistoryRowTexts& texts,
               const std::array<float, kColumns>& widths, const Palette& palette) {
  const float centre = r.center().y;
  for_each_cell(r, widths, [&](std::size_t i, ui::Rect cell) {
    const bool grade = i + 1 == kColumns;
    kit::elided_text(painter, cell, centre, row_text(texts, i), grade ? kGradeCell : TextRole::Body,
                     palette.text);
  });
  const float y = r.max.y - 0.5F;
  painter.line({r.min.x, y}, {r.max.x, y}, {1.0F, palette.border});
}

}  // namespace

bool history_page(ui::Ui& ui, ProgressScreen& screen, Language lang, const Palette& palette,
                  std::optional<ui::Id> tab_bar) {
  const std::size_t rows = screen.history_rows.size();
  if (rows == 0) {
    kit::empty_state(ui, theme::Icon::clock, tr(lang, Text::no_saved_attempts), std::nullopt);
    return false;
  }
  const float width = ui.available_width();
  // The header's columns follow the rows, which give way to the scroll bar.
  const float last_row_width = screen.history_view.content_width;
  const std::array<float, kColumns> widths =
      column_widths(width, last_row_width > 0.0F ? std::min(last_row_width, width) : width);
  const ui::Vec2 spacing = ui.spacing();
  ui.set_spacing({spacing.x, 0.0F});

  header_row(ui, widths, lang, palette);

  // The keys scroll the list unless a control other than the tab bar (which only takes Left
  // and Right) holds the keyboard focus.
  const std::optional<ui::Id> focus = ui::keyboard_focus_id();
  if (!focus || focus == tab_bar) {
    if (const auto target = keyboard_scroll_target(list_keys(ui), screen.list_offset, screen.list_view_height, rows)) {
      screen.history_view.scroll_to = *target;
    }
  }

  const float content = static_cast<float>(rows) * kRowHeight;
  const float limit = std::max(ui.available_size().y - kFooterSpace, kRowHeight);
  RowRange range;
  ui::scroll_view(ui, "progress_history", {width, std::min(content, limit)}, screen.history_view, [&](ui::Ui& list) {
    const ui::Vec2 top = list.max_rect().min;
    const float row_width = list.max_rect().width();
    // The list may have a scroll bar: the columns follow the rows' own width.
    const std::array<float, kColumns> row_widths = column_widths(width, row_width);
    range = laid_out_rows(screen.history_view.visible_top(), screen.history_view.visible_bottom(), rows);
    for (std::size_t i = range.first; i < range.end; ++i) {
      const ui::Rect r = ui::Rect::from_min_size({top.x, top.y + static_cast<float>(i) * kRowHeight}, {row_width, kRowHeight});
      list.allocate_rect(r);
      if (ui::rect_visible(list, r)) paint_row(list.painter(), r, screen.history_rows[i], row_widths, palette);
    }
    // The content reaches the last row, laid out or not.
    list.allocate_rect({{top.x, top.y + content}, {top.x, top.y + content}});
  });
  screen.list_offset = std::clamp(screen.history_view.offset, 0.0F, screen.history_view.max_offset);
  screen.list_view_height = screen.history_view.visible_height;

  ui.add_space(kit::kSpaceXs);
  kit::place_label(ui, {screen.page ? std::string(tr(lang, Text::loading)) : screen.history_footer, TextRole::Body, palette.text_muted});
  ui.set_spacing(spacing);
  return range.end >= rows;
}

}  // namespace tarlumen::app::screens::progress
