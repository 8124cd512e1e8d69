// The toolbar (search field, sort order, Rescan, Folders, Import MIDI) and the footer (files
// with errors, key hints or the scan's progress).
#include <algorithm>
#include <array>

#include "app/app.hpp"
#include "kit/metrics.hpp"
#include "kit/widgets/access.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/combo_box.hpp"
#include "kit/widgets/setting_rows.hpp"
#include "kit/widgets/spinner.hpp"
#include "screens/library/screen.hpp"
#include "ui/toolkit.hpp"
#include "ui/wrap_row.hpp"

namespace tarlumen::app::screens::library {
namespace {

// The position in this array is the option index in the combo box, so sort_options uses it both to
// build the list and to translate the choice back.
constexpr std::array<LibrarySort, 5> kSorts = {LibrarySort::Artist, LibrarySort::Title, LibrarySort::Difficulty,
                                                LibrarySort::BestScore, LibrarySort::DateAdded};

Text sort_text(LibrarySort sort) {
  switch (sort) {
    case LibrarySort::Artist: return Text::by_artist;
    case LibrarySort::Title: return Text::by_title;
    case LibrarySort::Difficulty: return Text::sort_by_difficulty;
    case LibrarySort::BestScore: return Text::by_best_score;
    case LibrarySort::DateAdded: return Text::by_date_added;
  }
  // Reached only for a value outside the enumerators; the switch has no default, which lets
  // compilers warn when a new sort order lacks its text.
  return Text::by_artist;
}

}  // namespace

// Lays out the toolbar in reading order. The search field comes first but should fill what the
// other items leave, so it uses the width those items had in the previous frame.
void LibraryScreen::toolbar(ui::Ui& ui, App& app, ActionSlot& action) {
  const Language lang = app.settings.lang;
  // Taken before the row starts, so the breakpoints for Folders and Import MIDI depend on the
  // whole toolbar and not on the space left in a cell.
  const float start_width = ui.available_width();
  ui::wrap_row(ui, "library_toolbar", {12.0F, 8.0F}, 0.0F, [&](ui::WrapRow& row) {
    // 1. The search field.
    row.item([&](ui::Ui& cell) {
      // The 16 covers the gap of 12 before the sort order plus 4 to spare. With a tail of 500, a
      // cell 1000 wide gives 484, capped at 420; 750 gives 234; 600 gives 84, raised to 180, and
      // then the items no longer fit on one line and the row can wrap.
      const float width = std::min(std::max(cell.available_width() - toolbar_tail_width - 16.0F, 180.0F), 420.0F);
      const ui::Response search =
          kit::icon_text_field(cell, "library_search", theme::Icon::search, query, tr(lang, Text::artist_or_title), width);
      kit::register_access({kit::Role::TextInput, std::string(tr(lang, Text::search)), cell.enabled(), std::nullopt,
                            std::nullopt, {}, search.rect});
      // song_keys compares the focused widget with this id to tell whether the user is typing in
      // the search field.
      search_id = search.id;
      // Ctrl+F or a pending request focuses the field. The call acts on the last item, so it must
      // stay after the field and before any other widget. Clearing the flag makes the request work
      // once, so the user can move the focus away again.
      if (kit::ctrl_key_presses(cell, ui::Key::F) > 0 || focus_search) {
        focus_search = false;
        ui::focus_last_item();
      }
    });
    // Adds up the widths of the items after the search field. Each 12 below is the horizontal gap
    // given to wrap_row: items of 150, 36, 110 and 140 give 436 + 36 = 472. A changed gap has to
    // be changed in both places.
    float tail = 0.0F;
    // 2. The sort order.
    tail += row.item([&](ui::Ui& cell) { sort_options(cell, app, 0.0F); }).width();
    // 3. Rescan, or a spinner while a scan runs.
    tail += 12.0F + row.item([&](ui::Ui& cell) {
      // The button is replaced while a scan runs, so a second scan can't be requested from here.
      if (!app.library.scan_task) {
        if (kit::icon_square_button(cell, theme::Icon::refresh, tr(lang, Text::rescan)).clicked) {
          action = LibraryAction{LibraryAction::Kind::Rescan};
        }
      } else {
        // The box takes the button's place, and the spinner of 18 is centred in it by stepping
        // back 9 from the centre on both axes.
        const ui::Response box = cell.allocate_exact_size({36.0F, 36.0F}, ui::Sense::Hover);
        kit::paint_spinner(cell, ui::Rect::from_min_size({box.rect.center().x - 9.0F, box.rect.center().y - 9.0F},
                                                          {18.0F, 18.0F}));
        kit::hover_tooltip(cell, box, tr(lang, Text::scanning_folders));
      }
    }).width();
    // 4. Folders.
    tail += 12.0F + row.item([&](ui::Ui& cell) {
      const std::string_view folders = tr(lang, Text::folders);
      // Folders gives up its caption below 800 and Import MIDI only below 440, so at a width of
      // 600 just the import button still shows text.
      const bool clicked =
          start_width < 800.0F ? kit::icon_square_button(cell, theme::Icon::folder, folders).clicked
                               : kit::icon_button(cell, {std::nullopt, folders, 0.0F, theme::Icon::folder, true, false}).clicked;
      if (clicked) action = LibraryAction{LibraryAction::Kind::OpenFolders};
    }).width();
    // 5. Import MIDI.
    tail += 12.0F + row.item([&](ui::Ui& cell) {
      const std::string_view import = tr(lang, Text::import_midi);
      const bool clicked =
          start_width < 440.0F ? kit::icon_square_button(cell, theme::Icon::plus, import).clicked
                               : kit::icon_button(cell, {std::nullopt, import, 0.0F, theme::Icon::plus, false, true}).clicked;
      if (clicked) action = LibraryAction{LibraryAction::Kind::OpenMidiImport};
    }).width();
    // 6. The tail's width for the next frame's search field.
    toolbar_tail_width = tail;
  });
}

// The last parameter is unnamed and has no effect. The choice is written straight to `sort`,
// without going through an action.
void LibraryScreen::sort_options(ui::Ui& ui, App& app, float) {
  const Language lang = app.settings.lang;
  std::vector<std::string> options;
  // Index 0 is the fallback if the current order were not in the array.
  std::size_t current = 0;
  for (std::size_t i = 0; i < kSorts.size(); ++i) {
    options.emplace_back(tr(lang, sort_text(kSorts[i])));
    if (kSorts[i] == sort) current = i;
  }
  const kit::ComboBoxResult r = kit::combo_box(ui, "library_sort", options, current, tr(lang, Text::sort_by));
  if (r.chosen) sort = kSorts[*r.chosen];
}

// Fills the footer from both ends: the errors link is laid out first from the right, and the
// status then gets what remains, so a long status can't run under the link.
void LibraryScreen::footer(ui::Ui& ui, App& app, ActionSlot& action) {
  const kit::Look lk = kit::look(ui);
  const Language lang = app.settings.lang;
  const ui::Rect box = ui.allocate_exact_size({ui.available_width(), kFooterHeight}).rect;
  ui.painter().line({box.min.x, box.min.y + 0.5F}, {box.max.x, box.min.y + 0.5F}, {1.0F, lk.palette.border});
  const ui::Rect inner{{box.min.x, box.min.y + 8.0F}, {box.max.x, box.max.y - 8.0F}};
  // In this layout the first item is the rightmost one, so the link is added before its warning
  // icon, which ends up on the left of the text.
  ui::Ui right(ui.context(), ui.painter(), inner, ui::Layout::right_to_left(ui::Align::Center), ui.make_id("#footer"));
  right.set_spacing({kit::kSpaceS, 0.0F});
  const auto* errors = app.library.scan_errors.value();
  // A missing list and an empty one are treated alike: no link, and the status gets the whole
  // width.
  if (errors != nullptr && !errors->empty()) {
    const std::string text = std::string(tr(lang, Text::errors)) + " (" + std::to_string(errors->size()) + ")";
    // The text is measured first and the link takes exactly that size, so the clickable area, the
    // underline and the focus ring all match the words.
    const ui::Vec2 s = right.painter().text_size(theme::TextRole::Body, text);
    const ui::Response link = right.allocate_exact_size(s, ui::Sense::Focus, "library_errors_link");
    kit::register_access({kit::Role::Link, text, right.enabled(), std::nullopt, std::nullopt, {}, link.rect});
    right.painter().text(link.rect.min, theme::TextRole::Body, lk.palette.text, text);
    if (link.hovered || kit::shows_focus(right, link)) {
      right.painter().line({link.rect.min.x, link.rect.max.y - 1.0F}, {link.rect.max.x, link.rect.max.y - 1.0F},
                           {1.0F, lk.palette.text});
      if (link.hovered) ui::pointer_hand();
    }
    right.focus_ring(link, 4.0F);
    if (link.clicked) action = LibraryAction{LibraryAction::Kind::OpenErrors};
    kit::icon_glyph(right, theme::Icon::triangle_alert, 18.0F, lk.palette.warning);
    right.add_space(kit::kSpaceL);
  }
  // The cursor marks the left end of what the right side used. With the cursor at 300 the status
  // ends at 292 when there is a link; the max keeps the width from going below zero.
  const ui::Rect rest{inner.min, {std::max(inner.min.x, right.cursor().x - (errors != nullptr && !errors->empty() ? 8.0F : 0.0F)), inner.max.y}};
  ui::Ui left(ui.context(), ui.painter(), rest, ui::Layout::left_to_right(ui::Align::Center), ui.make_id("#status"));
  left.set_spacing({kit::kSpaceS, 0.0F});
  footer_status(left, app, action);
}

// Shows key hints when no scan runs, otherwise the scan's progress with a Stop button. Progress is
// read afresh in each frame.
void LibraryScreen::footer_status(ui::Ui& ui, App& app, ActionSlot& action) {
  const kit::Look lk = kit::look(ui);
  const Language lang = app.settings.lang;
  const auto label = [&](std::string_view text, theme::Colour colour) {
    ui.label(text, theme::TextRole::Body, colour);
  };
  if (!app.library.scan_task) {
    kit::tag(ui, "↑");
    kit::tag(ui, "↓");
    label(tr(lang, Text::select_song), lk.palette.text);
    ui.add_space(kit::kSpaceL);
    kit::tag(ui, "Enter");
    label(tr(lang, Text::open), lk.palette.text);
    // The note about a stopped scan needs a finished scan marked as cancelled, so it can't appear
    // before the first scan or next to a running one.
    if (app.library.last_scan && app.library.last_scan->cancelled) {
      ui.add_space(kit::kSpaceL);
      label(tr(lang, Text::scanning_stopped), lk.palette.text_muted);
    }
    return;
  }
  kit::spinner(ui, 18.0F);
  const app::library::ScanProgress& progress = *app.library.scan_task->progress;
  const std::string text = std::string(tr(lang, Text::scanning)) + ": " + std::string(tr(lang, Text::files_seen)) + " " +
                           std::to_string(progress.files_seen.load()) + ", " + std::string(tr(lang, Text::songs_parsed)) +
                           " " + std::to_string(progress.parsed.load());
  // The line is shortened with "…" so that the Stop button keeps its place in the footer.
  const kit::IconButton stop{std::nullopt, tr(lang, Text::stop), 0.0F, std::nullopt, true, false};
  // Leaves room for one gap and the button: with 500 available, a gap of 8 and a button of 90, the
  // text gets 402. The result can be negative in a narrow window, hence the max in the next line.
  const float room = ui.available_width() - ui.spacing().x - kit::icon_button_size(ui.painter(), stop).x;
  label(kit::truncate_to_width(ui.painter(), theme::TextRole::Body, text, std::max(room, 0.0F)), lk.palette.text);
  if (kit::icon_button(ui, stop).clicked) {
    // This only asks for the stop. The progress stays on screen until the scan task is gone.
    action = LibraryAction{LibraryAction::Kind::StopScan};
  }
}

}  // namespace tarlumen::app::screens::library
