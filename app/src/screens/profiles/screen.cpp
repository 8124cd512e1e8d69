// The profiles screen's life: loading the list, the first-profile form, the replies of the
// profile jobs (activation resets the stack, a rename or delete reloads), and the frame's
// action carried out after drawing.
#include <utility>

#include "app/app.hpp"
#include "app/error_text.hpp"
#include "kit/format.hpp"
#include "kit/widget_support.hpp"
#include "screens/profiles/profiles.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/overload.hpp"
#include "theme/texts.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::screens::profiles {

namespace {


// Goes with each assignment to `dialog.value` in this code, which it leaves to the caller: it
// drops the previous form's error, asks for the focus again and raises form_serial.
void clear_dialog_state(ProfilesScreen& s) {
  s.error_text = -1;
  s.focus_pending = true;
  ++s.form_serial;
}

}  // namespace

void set_action(std::optional<ProfileAction>& slot, ProfileAction action) {
  slot.reset();
  slot.emplace(std::move(action));
}

// If several flags are true in one frame, the first test wins: (true, false, true) gives Rename,
// so a click on a row's button does not also choose the profile.
RowChoice row_choice(bool rename_clicked, bool delete_clicked, bool row_clicked) {
  if (rename_clicked) return RowChoice::Rename;
  if (delete_clicked) return RowChoice::Delete;
  return row_clicked ? RowChoice::Select : RowChoice::None;
}

bool name_is_valid(std::string_view name) { return storage::profiles::check_name(name).has_value(); }

void ProfilesScreen::on_enter(App& app) {
  focus_pending = true;
  request_profiles(app);
}

void ProfilesScreen::request_profiles(App& app) {
  // `lines` still holds the texts of the old list. The flag makes before_drawing rebuild them in
  // the first frame that has a list again; without it, texts and rows would no longer match after
  // a delete.
  rebuild_lines = true;
  profiles.reset();
  profiles.start(app.db.request(workers::profile_list_job()));
}

// The order matters: the list is polled first, then an empty list opens the form, then the job's
// reply is handled, and Escape comes last. `out` is written for Escape alone.
std::optional<Navigation> ProfilesScreen::before_drawing(App& app, bool escape, std::optional<ProfileAction>& out) {
  if (profiles.is_waiting()) profiles.poll();
  const std::vector<storage::Profile>* list = profiles.value();
  if (list != nullptr && rebuild_lines) {
    lines.clear();
    for (const storage::Profile& p : *list) {
      lines.push_back(kit::level_streak_text({p.xp_total, p.streak}, app.settings.lang));
    }
    rebuild_lines = false;
  }
  // The is_none() test keeps the form from being opened anew in each frame, which would wipe the
  // typed name. After the last profile is deleted, the reload brings an empty list and the form
  // opens again.
  if (list != nullptr && list->empty() && dialog.is_none()) {
    dialog.value = ProfilesDialog::Create{};
    clear_dialog_state(*this);
  }
  // on_escape() returns this value. It is taken before the reply is handled and before execute
  // runs, so a dialog that those open or close shows up here one frame later.
  dialog_open = !dialog.is_none();

  if (action) {
    std::optional<workers::Reply<workers::ProfileChange>> reply = action->poll();
    if (reply) {
      action.reset();
      if (!*reply) {
        const workers::WorkerError& error = reply->error();
        log::warn(kLogTarget, "profile action failed", {{"error", workers::reply_text(error)}});
        focus_pending = true;
        // The two name errors go to error_text, others to a toast. `dialog` is left alone in each
        // case, so the typed text survives for another try.
        if (error.kind == workers::WorkerError::Kind::Invalid) {
          error_text = static_cast<std::int16_t>(Text::profile_name_length);
        } else if (error.kind == workers::WorkerError::Kind::DuplicateName) {
          error_text = static_cast<std::int16_t>(Text::profile_name_taken);
        } else {
          app.host().toast(ToastLevel::Error, tr(app.settings.lang, error_text_key(error)));
        }
      } else {
        std::optional<Navigation> leave;
        std::visit(core::Overload{
                       [&](workers::ProfileActivated& activated) {
                         log::info(kLogTarget, "profile selected", {{"profile", activated.profile.id}});
                         app.apply_profile(std::move(activated.profile));
                         app.restart_audio();
                         // start_screen is given the active profile and the settings, so it is
                         // called after apply_profile.
                         leave = Navigation::reset(start_screen(app.active_profile, app.settings));
                       },
                       [&](workers::ProfileRenamed& renamed) {
                         // The app holds the active profile apart from this screen's list, so the
                         // reload below would not bring it the new name.
                         if (app.active_profile && app.active_profile->id == renamed.id) {
                           app.active_profile->name = renamed.name;
                         }
                         dialog.value = ProfilesDialog::None{};
                         clear_dialog_state(*this);
                         request_profiles(app);
                       },
                       [&](workers::ProfileDeleted&) {
                         dialog.value = ProfilesDialog::None{};
                         clear_dialog_state(*this);
                         request_profiles(app);
                       }},
                   **reply);
        if (leave) return leave;
      }
    }
  }

  if (dialog_open && escape) {
    // Read again rather than taken from `list`: a rename or delete handled above has called
    // request_profiles, which resets `profiles`.
    const std::vector<storage::Profile>* rows_now = profiles.value();
    if (rows_now != nullptr && !rows_now->empty()) {
      set_action(out, ProfileAction{ProfileAction::Cancel{}});
    } else {
      // Without loaded rows Escape cancels nothing and just asks for the focus again, so the
      // first-profile form stays open.
      focus_pending = true;
    }
  }
  return std::nullopt;
}

Navigation ProfilesScreen::ui(ScreenRegion& region, App& app) {
  const bool escape = region.ui != nullptr && kit::key_presses(*region.ui, ui::Key::Escape) > 0;
  // Escape may put Cancel here before drawing; an action from the page then replaces it. Execution
  // waits until list_page has returned, so the dialog does not change while the page draws from
  // it.
  std::optional<ProfileAction> frame_action;
  if (std::optional<Navigation> leave = before_drawing(app, escape, frame_action)) return *leave;
  if (region.ui != nullptr) list_page(*region.ui, app, *this, frame_action);
  return frame_action ? execute(app, *frame_action) : Navigation::none();
}

Navigation ProfilesScreen::execute(App& app, const ProfileAction& act) {
  return std::visit(
      core::Overload{[&](const ProfileAction::Back&) { return Navigation::close(); },
                     [&](const ProfileAction::Select& a) {
                       action = app.db.request(workers::select_profile_job(a.id));
                       return Navigation::none();
                     },
                     [&](const ProfileAction::NewProfile&) {
                       dialog.value = ProfilesDialog::Create{};
                       clear_dialog_state(*this);
                       return Navigation::none();
                     },
                     [&](const ProfileAction::Rename& a) {
                       dialog.value = ProfilesDialog::Rename{a.name, a.id};
                       clear_dialog_state(*this);
                       return Navigation::none();
                     },
                     [&](const ProfileAction::AskDelete& a) {
                       dialog.value = ProfilesDialog::ConfirmDelete{a.id};
                       clear_dialog_state(*this);
                       return Navigation::none();
                     },
                     [&](const ProfileAction::Cancel&) {
                       dialog.value = ProfilesDialog::None{};
                       clear_dialog_state(*this);
                       return Navigation::none();
                     },
                     [&](const ProfileAction::Confirm&) {
                       // clear_dialog_state is not called here: the dialog keeps its text and its
                       // form_serial until the reply closes it or sets an error.
                       error_text = -1;
                       if (const auto* create = std::get_if<ProfilesDialog::Create>(&dialog.value)) {
                         action = app.db.request(workers::create_profile_job(create->text, app.unix_time()));
                       } else if (const auto* rename = std::get_if<ProfilesDialog::Rename>(&dialog.value)) {
                         action = app.db.request(workers::rename_profile_job(rename->id, rename->text));
                       } else if (const auto* del = std::get_if<ProfilesDialog::ConfirmDelete>(&dialog.value)) {
                         action = app.db.request(workers::delete_profile_job(del->id));
                       }
                       return Navigation::none();
                     }},
      act.value);
}

}  // namespace tarlumen::app::screens::profiles
