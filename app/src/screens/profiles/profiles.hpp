// The profiles screen: the list of profiles with the active one marked, choosing one (which
// makes it active and resets the stack), creating, renaming and deleting. Every change is a
// database job whose reply the screen polls once a frame; at most one is in flight.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/navigation.hpp"
#include "tarlumen/storage/profiles.hpp"
#include "theme/choices.hpp"
#include "workers/db.hpp"
#include "workers/db_jobs.hpp"
#include "workers/request_state.hpp"

namespace tarlumen::app {
class App;
namespace ui {
class Ui;
}
}  // namespace tarlumen::app

namespace tarlumen::app::screens::profiles {

inline constexpr std::string_view kLogTarget = "tarlumen_app::screens::profiles";
inline constexpr std::size_t kNameMaxCodePoints = 40;
inline constexpr float kColumnMaxWidth = 560.0F;
inline constexpr float kRowHeight = 72.0F;

struct ProfilesDialog {
  struct None {};
  struct Create {
    std::string text;
  };
  struct Rename {
    std::string text;
    std::int64_t id = 0;
  };
  struct ConfirmDelete {
    std::int64_t id = 0;
  };
  std::variant<None, Create, Rename, ConfirmDelete> value;

  bool is_none() const { return std::holds_alternative<None>(value); }
};

struct ProfileAction {
  struct Back {};
  struct Select {
    std::int64_t id = 0;
  };
  struct NewProfile {};
  struct Rename {
    std::string name;
    std::int64_t id = 0;
  };
  struct AskDelete {
    std::int64_t id = 0;
  };
  struct Confirm {};
  struct Cancel {};
  std::variant<Back, Select, NewProfile, Rename, AskDelete, Confirm, Cancel> value;
};

// Puts `action` into the frame's slot, replacing an earlier one.
void set_action(std::optional<ProfileAction>& slot, ProfileAction action);

// What one frame of a row asks for: rename before delete before choosing the row.
enum class RowChoice : std::uint8_t { None, Rename, Delete, Select };
RowChoice row_choice(bool rename_clicked, bool delete_clicked, bool row_clicked);

// The name is valid when, trimmed of Unicode white space, it has 1 to 40 characters.
bool name_is_valid(std::string_view name);

class ProfilesScreen final : public Screen {
 public:
  Navigation ui(ScreenRegion& region, App& app) override;
  void on_enter(App& app) override;
  bool on_escape() override { return dialog_open; }
  void reactivate(App&) override { focus_pending = true; }

  // Sends the list job; the old reply is dropped.
  void request_profiles(App& app);
  // Steps 1 to 6 of the frame (polls, the first-profile form, the action reply, Escape);
  // a navigation when the reply left the screen.
  std::optional<Navigation> before_drawing(App& app, bool escape, std::optional<ProfileAction>& action);
  // Carries out the frame's action.
  Navigation execute(App& app, const ProfileAction& action);

  const std::vector<storage::Profile>* rows() const { return profiles.value(); }
  bool action_pending() const { return action.has_value(); }

  workers::RequestState<std::vector<storage::Profile>> profiles;
  std::optional<workers::DbReply<workers::ProfileChange>> action;
  std::vector<std::string> lines;
  ProfilesDialog dialog;
  std::int16_t error_text = -1;
  bool rebuild_lines = false;
  bool focus_pending = false;
  bool dialog_open = false;
  // Raised each time a form opens, so its text field is a new widget with no edit state left.
  std::uint32_t form_serial = 0;
};

// Drawing. The page writes at most one action (a later one replaces an earlier one).
void list_page(ui::Ui& ui, App& app, ProfilesScreen& screen, std::optional<ProfileAction>& action);
void profile_row(ui::Ui& ui, App& app, ProfilesScreen& screen, const storage::Profile& profile, std::string_view line,
                 bool take_focus, std::optional<ProfileAction>& action);
void name_form(ui::Ui& ui, App& app, ProfilesScreen& screen, std::string& text, bool create,
               std::optional<ProfileAction>& action);
void delete_dialog(ui::Ui& ui, App& app, ProfilesScreen& screen, std::int64_t id, std::optional<ProfileAction>& action);

}  // namespace tarlumen::app::screens::profiles
