// The two panels at the bottom of the home screen: the three newest songs (or the library's
// loading line, or its empty state with "Add folder") and the exercise kinds other than the
// quick start's.
#include <algorithm>

#include "app/app.hpp"
#include "kit/current_palette.hpp"
#include "kit/metrics.hpp"
#include "kit/paint/cover_tile.hpp"
#include "kit/widgets/access.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/labels.hpp"
#include "screens/main_menu/main_menu.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::screens::main_menu {

namespace {

using theme::TextRole;

// Both panels also use this as the height of the text area inside a row, so the centring of the
// text depends on the row and that area having the same height.
constexpr float kRowHeight = 72.0F;

// Takes up one point of height and strokes through its middle, so the one-point line fills just
// that space. The 12-point inset matches the bottom line of the rows.
void separator(ui::Ui& ui, const theme::Palette& p) {
  const ui::Response line = ui.allocate_exact_size({ui.available_width(), 1.0F});
  ui.painter().line({line.rect.min.x + 12.0F, line.rect.min.y + 0.5F}, {line.rect.max.x - 12.0F, line.rect.min.y + 0.5F},
                    {1.0F, p.border});
}

// A clickable, focusable row of the full width with the hover fill and the bottom line.
ui::Response list_row(ui::Ui& ui, std::string_view id, std::string_view label, const theme::Palette& p,
                      const std::function<void(ui::Ui&)>& content) {
  // The rectangle comes first because the hover fill has to be painted before the content that
  // lies over it. Callers pass the same `id` for each row of a panel, so each call must sit in an
  // id scope of its own.
  const ui::Response r = ui.allocate_exact_size({ui.available_width(), kRowHeight}, ui::Sense::Focus, id);
  if (r.hovered) ui.painter().rect_filled(r.rect, kit::kControlRadius, p.raised);
  const float y = r.rect.max.y - 0.5F;
  ui.painter().line({r.rect.min.x + 12.0F, y}, {r.rect.max.x - 12.0F, y}, {1.0F, p.border});
  // The content gets its own Ui over the rectangle allocated above, 12 points in from both sides,
  // so that it lines up with the bottom line.
  ui::Ui inner(ui.context(), ui.painter(), {{r.rect.min.x + 12.0F, r.rect.min.y}, {r.rect.max.x - 12.0F, r.rect.max.y}},
               ui::Layout::left_to_right(ui::Align::Center), ui.make_id(std::string(id) + "#content"));
  inner.set_spacing({kit::kSpaceL, 0.0F});
  content(inner);
  // The whole row is registered as one button under `label`, whatever the content draws.
  kit::register_access({kit::Role::Button, std::string(label), ui.enabled(), std::nullopt, std::nullopt, {}, r.rect});
  if (kit::shows_focus(ui, r)) kit::paint_focus_ring(ui.painter(), r.rect, 12.0F, kit::look(ui).selection_outline);
  return r;
}

}  // namespace

// Returns true only when the focus went to "Add folder"; the loading line and the filled list
// return false, so the request for focus stays open. `action` is written only on a click and
// otherwise keeps what the caller had in it.
bool songs_panel(ui::Ui& ui, App& app, const MainMenuScreen& screen, bool focus, std::optional<HomeAction>& action) {
  const Language lang = app.settings.lang;
  const theme::Palette p = kit::current_palette(ui);
  if (kit::section_header_link(ui, tr(lang, Text::songs), screen.all_songs_text)) {
    action = HomeAction::of(HomeCode::OpenLibrary);
  }
  separator(ui, p);
  // A null pointer means there is no list to show, which is different from a loaded list without
  // songs.
  const std::vector<storage::SongRow>* songs = app.library.songs.value();
  if (songs == nullptr) {
    ui.add_space(kit::kSpaceL);
    kit::place_label(ui, {std::string(tr(lang, Text::loading_library)), TextRole::Body, p.text_muted});
    return false;
  }
  // This looks at the rows prepared on the screen, not at `songs`, so those rows have to be
  // brought up to date before drawing.
  if (screen.song_rows.empty()) {
    bool placed = false;
    ui.scope(ui::Layout::top_down(ui::Align::Center), [&](ui::Ui& col) {
      col.set_spacing({kit::kSpaceS, 0.0F});
      col.add_space(kit::kSpaceXl);
      kit::icon_glyph(col, theme::Icon::music_notes, 32.0F, p.text_muted);
      col.add_space(kit::kSpaceXs);
      kit::place_label(col, {std::string(tr(lang, Text::no_songs_yet)), TextRole::Body, p.text_muted},
                       kit::Overflow::Wrap);
      col.add_space(kit::kSpaceS);
      const ui::Response add =
          kit::icon_button(col, {std::nullopt, tr(lang, Text::add_folder), 0.0F, std::nullopt, true, false}, "add_folder");
      if (focus && add.id != 0) {
        ui::inject_focus(add.id);
        placed = true;
      }
      if (add.clicked) action = HomeAction::of(HomeCode::AddFolder);
    });
    return placed;
  }
  for (const SongPreviewRow& row : screen.song_rows) {
    // The index was stored when the row was prepared and the list may be shorter by now: index 2
    // with two songs left is skipped instead of read past the end.
    if (row.index >= songs->size()) continue;
    const storage::SongRow& song = (*songs)[row.index];
    // The scope keeps the equal "song_row" ids apart. Keyed by the song and not by its place, a
    // row keeps its identity when a newer song pushes it down.
    ui.id_scope(std::to_string(row.song_id), [&](ui::Ui& scoped) {
      const ui::Response r = list_row(scoped, "song_row", row.label, p, [&](ui::Ui& content) {
        const ui::Response tile = content.allocate_exact_size({48.0F, 48.0F});
        kit::cover_tile(content, tile.rect, 8, &app.covers, song.id,
                        song.cover_path ? std::optional<std::string_view>(*song.cover_path) : std::nullopt, p);
        // The duration is measured before the text is laid out, so that a long title cannot push
        // it out of the row. With 400 points left and a 30-point duration the text gets 400 - 30 -
        // 16 = 354.
        const float duration_w = content.painter().text_size(TextRole::Secondary, row.duration).x;
        const float text_w = std::max(content.available_width() - duration_w - 16.0F, 0.0F);
        content.scope_sized({text_w, kRowHeight}, ui::Layout::top_down(), [&](ui::Ui& text) {
          const float block_h = text.painter().row_height(TextRole::ItemTitle) +
                                text.painter().row_height(TextRole::Secondary) + 2.0F;
          // Centres the two lines by hand in a top-down layout: a block 40 points high gets (72 -
          // 40) / 2 = 16 above it.
          text.add_space(std::max((kRowHeight - block_h) / 2.0F, 0.0F));
          kit::title_body_block(text, song.title, song.artist);
        });
        content.label(row.duration, TextRole::Secondary, p.text_muted);
      });
      if (r.clicked) action = HomeAction::of(HomeCode::OpenPreStart, row.song_id);
    });
  }
  return false;
}

void exercises_panel(ui::Ui& ui, Language lang, std::optional<core::ExerciseKind> quick_kind,
                     std::optional<HomeAction>& action) {
  const theme::Palette p = kit::current_palette(ui);
  if (kit::section_header_link(ui, tr(lang, Text::exercises), all_link_text(lang, kExerciseKinds))) {
    action = HomeAction::of(HomeCode::OpenExercises);
  }
  separator(ui, p);
  // Without a remembered kind the hold is left out, the same fallback that quick_start_inputs
  // uses, so the panel never repeats the kind on the card. The header link still counts all four
  // kinds.
  const core::ExerciseKind skipped = quick_kind.value_or(core::ExerciseKind::hold());
  ui.set_spacing({ui.spacing().x, 0.0F});
  for (std::size_t i = 0; i < kExerciseKinds; ++i) {
    const core::ExerciseKind kind = exercise_kind_at(i);
    if (kind == skipped) continue;
    const std::string_view name = tr(lang, exercise_name(kind));
    ui.id_scope(kind.code(), [&](ui::Ui& scoped) {
      const ui::Response r = list_row(scoped, "exercise_row", name, p, [&](ui::Ui& content) {
        const ui::Response thumb = content.allocate_exact_size({76.0F, 46.0F});
        kit::exercise_thumbnail(content.painter(), thumb.rect, kind, p);
        // Leaves 20 points for the chevron and 16 for the gaps: 300 points left give the name 264.
        const float text_w = std::max(content.available_width() - 20.0F - 16.0F, 0.0F);
        content.scope_sized({text_w, kRowHeight}, ui::Layout::left_to_right(ui::Align::Center), [&](ui::Ui& text) {
          kit::place_label(text, {std::string(name), TextRole::ItemTitle, p.text}, kit::Overflow::Truncate);
        });
        kit::icon_glyph(content, theme::Icon::chevron_right, 20.0F, p.text);
      });
      // `i` counts all the kinds, the skipped one too, so exercise_kind_at can turn it back. With
      // the hold skipped, the first visible row sends 1, not 0.
      if (r.clicked) action = HomeAction::of(HomeCode::ExerciseRow, static_cast<std::int64_t>(i));
    });
  }
}

}  // namespace tarlumen::app::screens::main_menu
