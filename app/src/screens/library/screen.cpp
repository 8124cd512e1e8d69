// The library screen's frame: the view, the header, the body by window height, the dialogs,
// the repaint while scanning and the frame's one action.
#include "screens/library/screen.hpp"

#include <algorithm>
#include <chrono>

#include "app/app.hpp"
#include "kit/format.hpp"
#include "kit/metrics.hpp"
#include "kit/widget_support.hpp"
#include "kit/widgets/header.hpp"
#include "tarlumen/core/text.hpp"
#include "tarlumen/core/log.hpp"
#include "ui/list_scroll.hpp"

namespace tarlumen::app::screens::library {
namespace {

// Counts characters in UTF-8 text by skipping continuation bytes, whose top two bits are 10. The
// two bytes C3 A9 give 1, because only C3 is counted.
std::uint64_t code_points(std::string_view text) {
  return static_cast<std::uint64_t>(std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

// A payload of another kind leaves dialog_on_enter empty, and the screen then opens without a
// dialog.
LibraryScreen::LibraryScreen(const NavPayload& payload) {
  if (const auto* dialog = std::get_if<LibraryDialog>(&payload)) dialog_on_enter = *dialog;
}

void LibraryScreen::on_enter(App& app) {
  focus_search = true;
  // Only an idle load is started, so coming back to the screen does not request songs that are
  // already loading or loaded.
  if (app.library.songs.is_idle()) app.library.request_songs(app.db, app.active_profile_id());
  // The exchange empties the wish, so a later entry does not open the folders again.
  if (std::exchange(dialog_on_enter, std::nullopt) == LibraryDialog::Folders) open_folders(app);
}

void LibraryScreen::receive(App& app, const NavPayload& payload) {
  if (std::get_if<LibraryDialog>(&payload) != nullptr) open_folders(app);
}

void LibraryScreen::on_exit(App&) {
  // The song list keeps vertical arrows on a focused widget only while it is drawn, one frame
  // at a time, so nothing stays locked once the screen is gone.
}

// Replaces whatever the modal slot held, including an open import form, and begins a fresh read of
// the roots.
void LibraryScreen::open_folders(App& app) { modal = FoldersDialog::open(app); }

// Rebuilds the filtered order only when the query, the song list's generation or the sort has
// changed. The selection is kept by song id, not by position: a song at position 3 under one order
// may be at 0 under the next and stays selected. If it has left the view, the first song takes
// over, or none when the view is empty.
void LibraryScreen::update_view(App& app) {
  const auto key = std::make_tuple(query, app.library.generation, sort);
  if (view_key && *view_key == key) return;
  static const std::vector<storage::SongRow> kNone;
  const std::vector<storage::SongRow>* rows = app.library.songs.value();
  view = search_songs(rows != nullptr ? *rows : kNone, query, sort);
  // The first build and a mere change of the song list are not logged. The entry carries the
  // length of the query, not its text.
  if (view_key && (std::get<0>(*view_key) != query || std::get<2>(*view_key) != sort)) {
    log::debug(kLibraryLogTarget, "library view changed",
               {{"sort", sort_name(sort)}, {"query_chars", code_points(query)}, {"found", static_cast<std::uint64_t>(view.size())}});
  }
  view_key = key;
  const auto at = selected_song && rows != nullptr
                      ? std::ranges::find_if(view, [&](std::size_t p) { return (*rows)[p].id == *selected_song; })
                      : view.end();
  if (at != view.end()) {
    selected_pos = static_cast<std::size_t>(at - view.begin());
  } else if (!view.empty()) {
    selected_pos = 0;
    // A view with entries can only come from loaded rows, so rows is not null here.
    selected_song = (*rows)[view[0]].id;
  } else {
    selected_pos.reset();
    selected_song.reset();
  }
  scroll_to_selection = true;
}

Navigation LibraryScreen::ui(ScreenRegion& region, App& app) {
  ActionSlot action;
  // Without a drawing area the view and the Escape state are still brought up to date, but no
  // action can arise.
  if (region.ui == nullptr) {
    escape_consumed = modal.index() != 0;
    update_view(app);
    return Navigation::none();
  }
  draw(*region.ui, app, action);
  return apply(action, app);
}

void LibraryScreen::draw(ui::Ui& ui, App& app, ActionSlot& action) {
  // 1. Whether a dialog was open as the frame began.
  escape_consumed = modal.index() != 0;
  const bool keys_enabled = !escape_consumed;
  const Language lang = app.settings.lang;
  const kit::Look lk = kit::look(ui);

  // 2. The view.
  update_view(app);

  // 3. The header.
  std::string detail;
  if (const auto* rows = app.library.songs.value()) {
    detail = kit::count_of_text(lang, view.size(), rows->size(), !text::trim(query).empty());
  }
  kit::ScreenHeader header;
  header.title = tr(lang, Text::songs);
  if (app.library.songs.is_loaded()) header.detail = detail;
  header.detail_colour = lk.palette.text_muted;
  header.status_chip = app.status_chip();
  header.compact = ui.available_width() < 720.0F;
  if (kit::screen_header(ui, header).audio_settings) action = LibraryAction{LibraryAction::Kind::OpenAudioSettings};
  ui.add_space(kit::kSpaceL);
  // The body's parts sit edge to edge; the gaps between them are explicit.
  ui.set_spacing({ui.spacing().x, 0.0F});

  // 4. The body by the height of the drawing area.
  const ui::Rect area = ui.max_rect();
  const float height = kit::round_to_32nd(area.max.y) - kit::round_to_32nd(area.min.y);
  // The comparison is strict: a height of 399 scrolls as a whole, while exactly 400 gets the fixed
  // layout.
  if (height < kCompactBelow) {
    compact_body(ui, app, keys_enabled, action);
  } else {
    // The list is in view in this layout. Dropping the request keeps it from causing a jump later,
    // when the window shrinks to the compact body.
    reveal_list = false;
    toolbar(ui, app, action);
    ui.add_space(kit::kSpaceS);
    const ui::Vec2 avail = ui.available_size();
    // Holds back the footer's 52 units: 500 left over gives a list of 448. The clamp keeps the
    // height from going negative when less than that remains.
    list_area(ui, app, {avail.x, std::max(avail.y - kFooterHeight, 0.0F)}, keys_enabled,
              action);
    footer(ui, app, action);
  }

  // 5. The dialogs.
  dialogs(ui, app);

  // 6. The scan's counters move without input.
  if (app.library.scan_task) app.host().request_repaint_after(std::chrono::milliseconds(100));
}

// Puts toolbar, list and footer into one scrolling column for low windows. The list gets the full
// visible size, so it can fill the window once scrolled to.
void LibraryScreen::compact_body(ui::Ui& ui, App& app, bool keys_enabled, ActionSlot& action) {
  const ui::Vec2 avail = ui.available_size();
  ui::ListScroll options;
  options.offset = std::exchange(reveal_offset_, std::nullopt);
  ui::list_scroll(ui, "library_compact", avail, options, [&](ui::Ui& body) {
    body.set_spacing({body.spacing().x, 0.0F});
    body.add_space(kit::kSpaceXs);
    toolbar(body, app, action);
    body.add_space(kit::kSpaceS);
    const float top = body.cursor().y;
    list_area(body, app, avail, keys_enabled, action);
    // Measures how far the list lies below the start of the content: a top of 130 with the content
    // starting at -20 gives 150. The scroll options were already read above, so the offset takes
    // effect in the next frame.
    if (std::exchange(reveal_list, false)) reveal_offset_ = std::max(0.0F, top - body.max_rect().min.y);
    footer(body, app, action);
  });
}

void LibraryScreen::list_area(ui::Ui& ui, App& app, ui::Vec2 size, bool keys_enabled, ActionSlot& action) {
  ui.scope_sized(size, ui::Layout::top_down(), [&](ui::Ui& box) { song_list(box, app, keys_enabled, action); });
}

// Runs after drawing, so a dialog opened here first appears in the next frame. Only opening a song
// or the audio settings leaves the screen; the other kinds change state and stay.
Navigation LibraryScreen::apply(const ActionSlot& action, App& app) {
  if (!action) return Navigation::none();
  using Kind = LibraryAction::Kind;
  switch (action->kind) {
    case Kind::OpenSong:
      return Navigation::open(ScreenId::PreStart, action->song_id);
    case Kind::OpenAudioSettings:
      return Navigation::open(ScreenId::Settings, SettingsSection::Audio);
    case Kind::ClearSearch:
      // The view still shows the old result until update_view sees the changed key in the next
      // frame.
      query.clear();
      focus_search = true;
      break;
    case Kind::Rescan:
      app.restart_library_scan();
      break;
    case Kind::StopScan:
      // Only raises the task's cancel flag. The task itself stays in place, and the timed repaints
      // go on as long as it does.
      if (app.library.scan_task) app.library.scan_task->cancel->store(true);
      break;
    case Kind::Retry:
      app.library.request_songs(app.db, app.active_profile_id());
      break;
    case Kind::OpenFolders:
      open_folders(app);
      break;
    case Kind::OpenMidiImport:
      modal = midi_import::open_form(app);
      break;
    case Kind::OpenErrors:
      modal = ErrorsModal{};
      break;
  }
  return Navigation::none();
}

}  // namespace tarlumen::app::screens::library
