// The song list: its states, the column rule, the header row, the keys, the scroll to the
// selection and the virtual rows (only the visible ones plus one are laid out).
#include <algorithm>
#include <cmath>

#include "app/app.hpp"
#include "app/error_text.hpp"
#include "kit/format.hpp"
#include "kit/paint/cover_tile.hpp"
#include "kit/widgets/access.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/toggles.hpp"
#include "screens/library/screen.hpp"
#include "tarlumen/core/numeric.hpp"
#include "ui/list_scroll.hpp"
#include "ui/scroll_view.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::screens::library {
// Splits the span x0 to x1 into columns, filling from the right edge back to the song text.
// Optional columns appear by width: length from 460, difficulty from 580, range from 700, best
// from 820. For x0 = 0 and x1 = 1000 all four are shown, the right limit is 937 and their sum is
// 432, so the song column ends at 505.
SongColumns song_columns(float x0, float x1) {
  SongColumns c;
  c.x0 = x0;
  c.x1 = x1;
  const float w = x1 - x0;
  // The last 63 units stay free for the open button, and the max keeps the limit from falling left
  // of x0 in a very narrow list.
  c.right_limit = std::max(x1 - 63.0F, x0);
  const bool length = w >= 460.0F, range = w >= 700.0F, difficulty = w >= 580.0F, best = w >= 820.0F;
  const float sum = (length ? 84.0F : 0.0F) + (range ? 116.0F : 0.0F) + (difficulty ? 136.0F : 0.0F) + (best ? 96.0F : 0.0F);
  c.song_end = std::max(c.right_limit - sum, x0 + 15.0F);
  float at = c.song_end;
  // Hands out columns from left to right by advancing `at`, so the calls below must run in display
  // order. A hidden column takes no width. With the 1000 wide example the edges run 505, 589, 705,
  // 841 and 937, ending exactly at the right limit.
  const auto place = [&](bool shown, float width) -> std::optional<Column> {
    if (!shown) return std::nullopt;
    const Column col{at, std::min(at + width, c.right_limit)};
    at = col.right;
    return col;
  };
  c.length = place(length, 84.0F);
  c.range = place(range, 116.0F);
  c.difficulty = place(difficulty, 136.0F);
  c.best = place(best, 96.0F);
  return c;
}

// Applies one frame's key presses to a position in the view. `count` must be at least 1, since the
// clamp's upper bound is count - 1; song_list returns on an empty view before it gets here. No
// current selection counts as position 0.
std::size_t moved_selection(std::optional<std::size_t> current, std::size_t count, const ListKeys& keys,
                            float list_height) {
  // A page is the number of whole rows that fit, at least 1, so Page Down still moves while the
  // list height is 0 because nothing has been laid out yet.
  const auto page = static_cast<std::int64_t>(std::max(1.0F, std::floor(list_height / kRowHeight)));
  const auto cur = static_cast<std::int64_t>(current.value_or(0));
  // The sum is signed so that moving above the top gives a negative number for the clamp to catch:
  // from position 2, one Page Up with a page of 7 gives -5, which becomes 0.
  std::int64_t next = cur + keys.downs + keys.page_downs * page - (keys.ups + keys.page_ups * page);
  next = std::clamp<std::int64_t>(next, 0, static_cast<std::int64_t>(count) - 1);
  // Home and End override the relative moves, and End wins when both arrive in the same frame.
  if (keys.home) next = 0;
  if (keys.end) next = static_cast<std::int64_t>(count) - 1;
  return static_cast<std::size_t>(next);
}

// Returns the smallest scroll change that brings the whole row into view, and the old offset when
// it is already visible. If rows were 70 high, position 5 in a view 300 high at offset 0 would end
// at 420, so the new offset would be 120.
float offset_showing(std::size_t pos, float offset, float height) {
  const float top = static_cast<float>(pos) * kRowHeight;
  if (offset > top) {
    offset = top;
  } else if (top + kRowHeight > offset + height) {
    offset = top + kRowHeight - height;
  }
  return std::max(offset, 0.0F);
}

// Turns key presses into a new selection and, on Enter, an action. It needs a non-empty view, and
// must run before song_list handles the scroll so that a move is followed in the same frame.
void LibraryScreen::song_keys(ui::Ui& ui, ActionSlot& action) {
  if (ui::any_popup_open()) return;
  const ui::Id focus = ui::keyboard_focus_id().value_or(0);
  const bool search_focused = focus != 0 && focus == search_id;
  // Enter opens the song only when nothing or the search field has the focus; with another widget
  // focused, the key is left to that widget.
  const bool enter_handled = focus == 0 || search_focused;
  // While the search field is focused, Home and End are left to its text cursor.
  const bool home_end = !search_focused;
  // Up and Down move the selection, never the keyboard focus (the toolkit would otherwise
  // move it out of a single-line text field too).
  if (focus != 0) kit::lock_vertical_arrows(ui);
  ListKeys keys;
  keys.downs = kit::key_presses(ui, ui::Key::Down);
  keys.page_downs = kit::key_presses(ui, ui::Key::PageDown);
  keys.ups = kit::key_presses(ui, ui::Key::Up);
  keys.page_ups = kit::key_presses(ui, ui::Key::PageUp);
  if (home_end) {
    keys.home = kit::key_presses(ui, ui::Key::Home) > 0;
    keys.end = kit::key_presses(ui, ui::Key::End) > 0;
  }
  const std::size_t next = moved_selection(selected_pos, view.size(), keys, list_height);
  // Without a selection this holds even when no key was pressed, so the first row becomes selected
  // as soon as the list takes keys.
  if (!selected_pos || *selected_pos != next) {
    selected_pos = next;
    // The position indexes `view`, whose entry in turn indexes the rows. Position and song id are
    // stored together because the id still names the same song when the order of the view changes.
    selected_song = rows_ != nullptr ? std::optional((*rows_)[view[next]].id) : std::nullopt;
    scroll_to_selection = true;
    reveal_list = true;
  }
  // This comes after the move, so Down and Enter in one frame open the newly selected song.
  if (enter_handled && selected_song && kit::key_presses(ui, ui::Key::Enter) > 0) {
    action = LibraryAction{LibraryAction::Kind::OpenSong, *selected_song};
  }
}

// Draws one of the replacement states or the list itself. The early returns are ordered: each
// later step relies on the earlier ones having ruled out loading, failure, an empty library and an
// empty view.
void LibraryScreen::song_list(ui::Ui& ui, App& app, bool keys_enabled, ActionSlot& action) {
  const Language lang = app.settings.lang;
  const auto& songs = app.library.songs;
  if (songs.is_idle() || songs.is_waiting()) {
    kit::empty_state(ui, theme::Icon::clock, tr(lang, Text::loading_library), std::nullopt);
    return;
  }
  if (const workers::WorkerError* error = songs.error()) {
    const std::string text = std::string(tr(lang, Text::could_not_load_data)) + ". " + std::string(tr(lang, error_text_key(*error)));
    if (kit::empty_state(ui, theme::Icon::triangle_alert, text, tr(lang, Text::retry))) action = LibraryAction{LibraryAction::Kind::Retry};
    return;
  }
  // The dereference relies on the checks above, which have returned for the idle, waiting and
  // failed states.
  const std::vector<storage::SongRow>& rows = *songs.value();
  if (rows.empty()) {
    // While a scan runs an empty library may still fill up, so the offer to add a folder is held
    // back until no scan is active.
    if (app.library.scan_task) {
      kit::empty_state(ui, theme::Icon::refresh, tr(lang, Text::scanning_folders), std::nullopt);
    } else if (kit::empty_state(ui, theme::Icon::music_notes, tr(lang, Text::library_empty), tr(lang, Text::add_folder))) {
      action = LibraryAction{LibraryAction::Kind::OpenFolders};
    }
    return;
  }
  // song_keys and song_rows read the rows through this pointer, so it has to be set before either
  // is called.
  rows_ = &rows;
  const kit::Look lk = kit::look(ui);
  const ui::Rect box = ui.max_rect();
  // Measured on the full width, outside the scroll area, and shared by the header and the rows.
  const SongColumns columns = song_columns(box.min.x, box.max.x);

  // The column header.
  const ui::Rect head = ui.allocate_exact_size({box.width(), kHeaderRowHeight}).rect;
  if (ui::rect_visible(ui, head)) {
    ui::Painter& painter = ui.painter();
    const float cy = head.center().y;
    const auto title = [&](float left, float right, Text text) {
      kit::elided_text(painter, {{left, head.min.y}, {right, head.max.y}}, cy, tr(lang, text), theme::TextRole::Meta,
                       lk.palette.text_muted);
    };
    title(box.min.x + 15.0F, columns.song_end, Text::song_chip);
    if (columns.length) title(columns.length->left, columns.length->right, Text::length);
    if (columns.range) title(columns.range->left, columns.range->right, Text::range);
    if (columns.difficulty) title(columns.difficulty->left, columns.difficulty->right, Text::difficulty);
    if (columns.best) title(columns.best->left, columns.best->right, Text::best);
    painter.line({box.min.x + 12.0F, head.max.y - 0.5F}, {box.max.x - 12.0F, head.max.y - 0.5F}, {1.0F, lk.palette.border});
  }

  // The library has songs here but none is in the view, hence the offer to clear the search.
  // Returning now also keeps song_keys from running with a count of 0.
  if (view.empty()) {
    if (kit::empty_state(ui, theme::Icon::search, tr(lang, Text::nothing_found), tr(lang, Text::clear_search))) {
      action = LibraryAction{LibraryAction::Kind::ClearSearch};
    }
    return;
  }
  if (keys_enabled) song_keys(ui, action);

  // Scrolling to the selection.
  ui::ListScroll options;
  // The list height is the one stored by the last layout. Until it is known the request stays
  // pending, because the offset that shows a row can't be worked out without it.
  if (scroll_to_selection && list_height > 0.0F) {
    scroll_to_selection = false;
    if (selected_pos) options.offset = offset_showing(*selected_pos, list_offset, list_height);
  } else if (scroll_to_selection && ui.available_size().y > 0.0F) {
    // This frame's layout will store a height, and the repaint makes sure another frame comes to
    // carry out the pending scroll.
    app.host().request_repaint();
  }

  std::optional<std::size_t> clicked;
  const ui::Vec2 area{ui.available_width(), ui.available_size().y};
  // A scroll requested just above must already decide which rows are laid out, or the newly shown
  // area would be blank for a frame.
  const float offset_now = options.offset.value_or(list_offset);
  const ui::ListScrollState state = ui::list_scroll(ui, "library_rows", area, options, [&](ui::Ui& content) {
    const float total = static_cast<float>(view.size()) * kRowHeight;
    // The first visible slot and one more than fit, from this frame's offset.
    const auto first = static_cast<std::size_t>(std::max(0.0F, std::floor(offset_now / kRowHeight)));
    // The extra row covers a partly hidden row at the top. With rows 70 high, an area of 300 and
    // an offset of 150, the first slot is 2 and 6 rows are laid out, positions 2 to 7.
    const auto shown = static_cast<std::size_t>(std::ceil(area.y / kRowHeight)) + 1;
    const std::size_t begin = std::min(first, view.size());
    const std::size_t end = std::min(view.size(), begin + shown);
    // Empty space stands in for the skipped rows, here and after the last one, so that the content
    // keeps the full height of the view and the scroll range doesn't depend on which rows are laid
    // out.
    content.add_space(static_cast<float>(begin) * kRowHeight);
    // The header's columns: the rows stay under their titles when a scroll bar narrows the area.
    song_rows(content, app, columns, begin, end, clicked, action);
    const float used = static_cast<float>(end) * kRowHeight;
    if (total > used) content.add_space(total - used);
    content.allocate_exact_size({0.0F, 0.0F});
  });
  // Offset and height are kept for the next frame's keys, paging and choice of rows.
  list_offset = std::clamp(state.offset, 0.0F, state.max_offset);
  list_height = state.visible_height;
  // Applied after the rows are drawn, so the selection doesn't change halfway through the loop. No
  // scroll is requested, as a clicked row is already under the pointer.
  if (clicked) {
    selected_pos = *clicked;
    selected_song = rows[view[*clicked]].id;
  }
}

// Lays out view positions `first` up to but not including `last`. Clicks are only reported through
// `clicked` and `action`; the caller changes the selection.
void LibraryScreen::song_rows(ui::Ui& ui, App& app, const SongColumns& c, std::size_t first, std::size_t last,
                              std::optional<std::size_t>& clicked, ActionSlot& action) {
  const kit::Look lk = kit::look(ui);
  const theme::Palette& p = lk.palette;
  ui::Painter& painter = ui.painter();
  const NoteNames names = app.settings.note_names;
  // Half the distance between the centres of title and artist. For line heights of 20 and 16 it is
  // 36 / 4 + 1 = 10, which puts the centres 20 apart and leaves a gap of 2 between the lines.
  const float d = (painter.row_height(theme::TextRole::ItemTitle) + painter.row_height(theme::TextRole::Secondary)) / 4.0F + 1.0F;
  const std::string open_song = std::string(tr(app.settings.lang, Text::open_song)) + ": ";
  for (std::size_t i = first; i < last; ++i) {
    const storage::SongRow& row = (*rows_)[view[i]];
    // Built from the song's id and not its position, so a row keeps its widget identity when
    // sorting or searching moves it.
    const std::string id = "song#" + std::to_string(row.id);
    // The row narrows with a scroll bar, while the columns painted inside it keep the header's
    // positions.
    const ui::Response r = ui.allocate_exact_size({std::min(c.x1 - c.x0, ui.available_width()), kRowHeight}, ui::Sense::Click, id);
    const bool selected = selected_pos == i;
    const float cy = r.rect.center().y;
    const ui::Rect open_box = ui::Rect::from_min_size({c.open_centre_x() - 18.0F, cy - 18.0F}, {36.0F, 36.0F});
    const ui::Response open = ui.allocate_rect(open_box, ui::Sense::Click, id + "#open");
    kit::register_access({kit::Role::Button, row.artist + " — " + row.title, true, selected, std::nullopt, {}, r.rect});
    kit::register_access({kit::Role::Button, open_song + row.title, true, std::nullopt, std::nullopt, {}, open_box});
    // Only the painting is skipped for a row out of sight. Its space, responses and access entries
    // above are still needed, since one more row than fits is laid out.
    if (ui::rect_visible(ui, r.rect)) {
      // The button's hover counts as the row's, so the highlight doesn't vanish when the pointer
      // moves onto the button.
      kit::paint_list_row(painter, r.rect, selected, r.hovered || open.hovered, p);
      kit::cover_tile(ui, ui::Rect::from_min_size({c.x0 + 15.0F, cy - 24.0F}, {48.0F, 48.0F}), 8, &app.covers, row.id,
                      row.cover_path ? std::optional<std::string_view>(*row.cover_path) : std::nullopt, p);
      // The text starts at 79, which is the margin of 15, the cover of 48 and a gap of 16. The max
      // gives an empty box instead of an inverted one when the song column is too narrow.
      const ui::Rect text_box{{c.x0 + 79.0F, r.rect.min.y}, {std::max(c.song_end - 16.0F, c.x0 + 79.0F), r.rect.max.y}};
      kit::elided_text(painter, text_box, cy - d, row.title, theme::TextRole::ItemTitle, p.text);
      kit::elided_text(painter, text_box, cy + d, row.artist, theme::TextRole::Secondary, p.text_muted);
      const auto cell = [&](const Column& col, const std::string& text) {
        kit::elided_text(painter, {{col.left, r.rect.min.y}, {col.right, r.rect.max.y}}, cy, text, theme::TextRole::Body, p.text);
      };
      if (c.length) cell(*c.length, kit::duration_text(row.duration));
      if (c.range) {
        const std::optional<kit::NoteRange> range =
            row.range ? std::optional(kit::NoteRange{row.range->low, row.range->high}) : std::nullopt;
        cell(*c.range, kit::song_range_text(range, names));
      }
      if (c.difficulty) {
        kit::difficulty_dots(painter, ui::Rect::from_min_size({c.difficulty->left, cy - 11.0F}, {47.2F, 22.0F}),
                             row.difficulty, p);
      }
      if (c.best) cell(*c.best, row.best_score ? std::to_string(*row.best_score) : std::string("—"));
      kit::paint_play_circle(painter, open_box, selected, open.hovered, lk.inactive_outline, p);
    }
    // The button opens on a single click, the row on a double click. The next line lets a click on
    // the button select the row as well.
    if (open.clicked || r.double_clicked) action = LibraryAction{LibraryAction::Kind::OpenSong, row.id};
    if (r.clicked || open.clicked) clicked = i;
  }
}

}  // namespace tarlumen::app::screens::library
