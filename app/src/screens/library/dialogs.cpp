// The folders dialog (the root list, the path field with its check, the folder chooser) and
// the dialog of files with errors, both modal above the library screen.
#include <algorithm>
#include <utility>

#include "app/app.hpp"
#include "app/error_text.hpp"
#include "kit/metrics.hpp"
#include "kit/widgets/access.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/modal_dialog.hpp"
#include "kit/widgets/setting_rows.hpp"
#include "kit/widgets/spinner.hpp"
#include "screens/library/screen.hpp"
#include "tarlumen/core/text.hpp"
#include "ui/list_scroll.hpp"
#include "ui/scroll_view.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::screens::library {
namespace {

// Shared by the folders and the errors dialogs, so both open at the same width.
constexpr float kDialogWidth = 560.0F;

// The search's white-space rule: Unicode White_Space, so a no-break space is blank too.
std::string trimmed(std::string_view text) { return std::string(text::trim(text)); }

void title(ui::Ui& ui, std::string_view text, const kit::Look& lk) {
  ui.label(text, theme::TextRole::Heading, lk.palette.text);
  ui.add_space(kit::kSpaceM);
}

}  // namespace

// Assigning monostate destroys the dialog held in the slot, so a reference or pointer into it is
// dead afterwards. The callers below therefore call this as their last step.
void LibraryScreen::close_dialog() {
  modal = std::monostate{};
  focus_search = true;
}

// Draws whichever dialog the modal slot holds; with monostate no branch is taken and nothing is
// drawn. The import form reports its end by returning true, and only then is it destroyed, after
// its own call has returned.
void LibraryScreen::dialogs(ui::Ui& ui, App& app) {
  if (auto* folders = std::get_if<FoldersDialog>(&modal)) {
    folders_dialog(ui, app, *folders);
  } else if (auto* errors = std::get_if<ErrorsModal>(&modal)) {
    errors_dialog(ui, app, *errors);
  } else if (auto* import = std::get_if<MidiImportModal>(&modal)) {
    if ((*import)->ui(ui, app)) close_dialog();
  }
}

// Each frame runs in three phases: take in finished background work, draw while only recording
// what was clicked, then carry out the requests. Changes to the root list wait for the last phase
// because the drawing code holds a pointer into that list.
void LibraryScreen::folders_dialog(ui::Ui& ui, App& app, FoldersDialog& dialog) {
  const Language lang = app.settings.lang;
  // The root list.
  dialog.roots.poll();
  // The running check.
  if (dialog.add_task) {
    if (auto result = dialog.add_task->poll()) {
      dialog.add_task.reset();
      // Two kinds of failure meet here. A task that ended without any result is treated as
      // FolderNotFound, so the code below has a single error path and the user still sees a
      // message.
      const app::library::RootCheck check = result->has_value() ? std::move(**result) : std::unexpected(app::library::RootError::FolderNotFound);
      if (!check) {
        // The typed path is left in the field, so it can be corrected and tried again.
        dialog.status = app::root_error_text(check.error());
      } else {
        dialog.path_text.clear();
        ui::empty_edited_text(dialog.path_field);  // a field being edited again shows it empty too
        FoldersDialog::apply_added_root(*check, dialog.roots, app);
      }
    }
  }

  // Drawing.
  std::optional<std::string> removal;
  bool add = false, choose = false, close = false;
  const kit::Look lk = kit::look(ui);
  const kit::ModalResponse response = kit::modal_dialog(ui, "library_folders", kDialogWidth, [&](ui::Ui& d) {
    title(d, tr(lang, Text::song_folders), lk);
    // A loaded list is tested first, then an error; the spinner is what remains while neither has
    // arrived.
    if (const auto* roots = dialog.roots.value()) {
      if (roots->empty()) {
        d.label(tr(lang, Text::no_folders_added), theme::TextRole::Body, lk.palette.text_muted);
      } else {
        ui::ListScroll options;
        options.max_height = 320.0F;
        // The flag is used up only when a list with entries is drawn. Loading and empty frames
        // leave it set, so the reset to the top still reaches the first real list. Later frames
        // pass no offset and keep the user's scrolling.
        if (std::exchange(dialog.from_top, false)) options.offset = 0.0F;
        ui::list_scroll(d, "library_roots", {d.available_width(), 320.0F}, options, [&](ui::Ui& list) {
          for (std::size_t i = 0; i < roots->size(); ++i) {
            const std::string& root = (*roots)[i];
            list.scope_sized({list.available_width(), 36.0F}, ui::Layout::right_to_left(ui::Align::Center), [&](ui::Ui& row) {
              // Copies the path instead of removing it at once: remove_root starts a new load on
              // the same slot this loop is reading from.
              if (kit::icon_square_button(row, theme::Icon::trash, tr(lang, Text::remove)).clicked) removal = root;
              // The row fills from the right, so after the button its cursor marks the free
              // space's right edge. With the cursor at 460 and a spacing of 8, the folder name
              // gets everything from the row's left edge to 452.
              const ui::Rect rest{row.max_rect().min, {row.cursor().x - row.spacing().x, row.max_rect().max.y}};
              // A second Ui laid out from left to right fills that rest. The index in its id keeps
              // the rows' widgets apart.
              ui::Ui left(row.context(), row.painter(), rest, ui::Layout::left_to_right(ui::Align::Center),
                          row.make_id("#root" + std::to_string(i)));
              left.set_spacing({kit::kSpaceS, 0.0F});
              kit::icon_glyph(left, theme::Icon::folder, 18.0F, lk.palette.text_muted);
              const float w = std::max(0.0F, left.available_width());
              const std::string shown = kit::truncate_to_width(left.painter(), theme::TextRole::Body, root, w);
              const ui::Response text = left.label(shown, theme::TextRole::Body, lk.palette.text);
              // The tooltip with the whole path appears only when the label had to be shortened.
              if (shown != root) kit::hover_tooltip(left, text, root);
            });
          }
        });
      }
    } else if (const workers::WorkerError* error = dialog.roots.error()) {
      d.label(tr(lang, error_text_key(*error)), theme::TextRole::Body, lk.palette.error);
    } else {
      kit::spinner(d);
    }
    d.add_space(kit::kSpaceM);
    d.label(tr(lang, Text::folder_path), theme::TextRole::Body, lk.palette.text_muted);
    d.add_space(kit::kSpaceS);
    // A blank path or a running check blocks both the button and the Enter key. A path of spaces
    // alone trims to nothing and counts as blank.
    const bool can_add = !trimmed(dialog.path_text).empty() && !dialog.add_task;
    d.horizontal([&](ui::Ui& row0) {
      ui::Ui row(row0.context(), row0.painter(), row0.max_rect(), ui::Layout::right_to_left(ui::Align::Center),
                 row0.make_id("#path"));
      row.disabled(!can_add, [&](ui::Ui& r) {
        if (kit::icon_button(r, {std::nullopt, tr(lang, Text::add_path), 0.0F, std::nullopt, true, false}).clicked) add = true;
      });
      // The field is laid out after the button, so it takes whatever width the translated button
      // text leaves.
      const ui::Rect rest{row.max_rect().min, {row.cursor().x - row.spacing().x, row.max_rect().max.y}};
      ui::Ui left(row.context(), row.painter(), rest, ui::Layout::left_to_right(ui::Align::Center), row.make_id("#field"));
      const ui::Response field =
          kit::icon_text_field(left, "library_folder_path", theme::Icon::folder, dialog.path_text, "", left.available_width());
      dialog.path_field = field.id;
      kit::register_access({kit::Role::TextInput, std::string(tr(lang, Text::folder_path)), true, std::nullopt,
                            std::nullopt, {}, field.rect});
      // Works on the item drawn last, as does the deactivation test below, so no other widget may
      // be drawn between the field and these calls. The exchange makes the request count once;
      // otherwise the field would seize the focus again every frame.
      if (std::exchange(dialog.focus_request, false)) ui::focus_last_item();
      const bool enter = kit::key_presses(left, ui::Key::Enter) > 0;
      // Enter can end the editing in the very frame it is pressed, when the field no longer
      // reports focus. The deactivation test catches that case.
      if (can_add && enter && (field.focused || ui::last_item_deactivated())) add = true;
      // The inner Ui was built over this rectangle by hand, so the outer row has to claim the
      // space itself for the layout to continue below it.
      row0.allocate_rect(row0.max_rect());
    });
    if (dialog.status) {
      d.add_space(kit::kSpaceS);
      d.label(tr(lang, *dialog.status), theme::TextRole::Body, lk.palette.error);
    }
    d.add_space(kit::kSpaceL);
    d.horizontal([&](ui::Ui& row0) {
      ui::Ui row(row0.context(), row0.painter(), row0.max_rect(), ui::Layout::right_to_left(ui::Align::Center),
                 row0.make_id("#buttons"));
      if (kit::icon_button(row, {std::nullopt, tr(lang, Text::choose_folder), 0.0F, theme::Icon::plus, false, true}).clicked) {
        choose = true;
      }
      if (kit::icon_button(row, {std::nullopt, tr(lang, Text::close), 0.0F, std::nullopt, true, false}).clicked) {
        close = true;
      }
      row0.allocate_rect(row0.max_rect());
    });
  });

  // The requests, in order.
  if (removal) FoldersDialog::remove_root(*removal, dialog.roots, app);
  if (add) {
    // Clears the message of the previous attempt, so an old error is not shown beside a new check.
    dialog.status.reset();
    dialog.start_add(trimmed(dialog.path_text), app);
  }
  // Unlike the typed path, a picked folder is not held back by a running check: start_add replaces
  // that check. A pick that is neither Chosen nor NotAvailable changes nothing.
  if (choose) {
    const platform::PickResult picked = app.pickers->pick_folder();
    if (picked.kind == platform::PickKind::Chosen) {
      dialog.status.reset();
      dialog.start_add(picked.path, app);
    } else if (picked.kind == platform::PickKind::NotAvailable) {
      app.host().toast(ToastLevel::Info, tr(lang, Text::no_file_chooser));  // the path field stays the way in
    }
  }
  // Must stay last, since closing destroys the object that dialog refers to. A check still running
  // goes with it and its folder is not stored.
  if (close || kit::clicked_or_escape(response)) close_dialog();
}

void LibraryScreen::errors_dialog(ui::Ui& ui, App& app, ErrorsModal& dialog) {
  const Language lang = app.settings.lang;
  const kit::Look lk = kit::look(ui);
  bool close = false;
  const kit::ModalResponse response = kit::modal_dialog(ui, "library_errors", kDialogWidth, [&](ui::Ui& d) {
    title(d, tr(lang, Text::files_with_errors), lk);
    // The errors are read from the library state every frame, not copied when the dialog opens. If
    // there are none, the heading and the Close button remain.
    if (const auto* errors = app.library.scan_errors.value(); errors != nullptr && !errors->empty()) {
      ui::ListScroll options;
      options.max_height = 320.0F;
      if (std::exchange(dialog.from_top, false)) options.offset = 0.0F;
      ui::list_scroll(d, "library_error_rows", {d.available_width(), 320.0F}, options, [&](ui::Ui& list) {
        // The small gap ties a message to its path; the larger space added after the path
        // separates one file from the next.
        list.set_spacing({list.spacing().x, kit::kSpace2xs});
        for (const auto& e : *errors) {
          list.label(e.message, theme::TextRole::Body, lk.palette.text);
          list.label(e.path, theme::TextRole::Secondary, lk.palette.text_muted);
          list.add_space(kit::kSpaceS);
        }
      });
    }
    d.add_space(kit::kSpaceL);
    d.horizontal([&](ui::Ui& row0) {
      ui::Ui row(row0.context(), row0.painter(), row0.max_rect(), ui::Layout::right_to_left(ui::Align::Center),
                 row0.make_id("#buttons"));
      const ui::Response button = kit::icon_button(row, {std::nullopt, tr(lang, Text::close), 0.0F, std::nullopt, true, false});
      // Gives Close the keyboard focus only while nothing else holds it, so a focus the user has
      // moved is left alone. An id of 0 is skipped as no usable target.
      if (!ui::keyboard_focus_id() && button.id != 0) ui::inject_focus(button.id);
      if (button.clicked) close = true;
      row0.allocate_rect(row0.max_rect());
    });
  });
  if (close || kit::clicked_or_escape(response)) close_dialog();
}

}  // namespace tarlumen::app::screens::library
