// The profiles screen with the real database thread: the first-profile form of an empty
// database, typing and Enter, the name rules (blank, 41 characters, a name in use), choosing,
// renaming and deleting, Escape, and the row's click priority.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "kit/widgets/access.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/text_field.hpp"
#include "screens/profiles/profiles.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"
#include "workers/db_jobs.hpp"

namespace tarlumen::app {
namespace {

using screens::profiles::ProfileAction;
using screens::profiles::ProfilesDialog;
using screens::profiles::ProfilesScreen;
using testing::ScreenHarness;

struct ProfilesApp {
  // `names`: the profiles to create, the first active (with `wizard_done` when `done`).
  explicit ProfilesApp(std::vector<std::string> names = {}, bool done = true) {
    h.start([&](AppDeps&, storage::Storage& db) {
      for (std::size_t i = 0; i < names.size(); ++i) {
        const auto p = db.create_profile(names[i], 1000 + static_cast<std::int64_t>(i)).value();
        ids.push_back(p.id);
        (void)db.set_profile_settings(p.id, std::string(R"({"lang": "en", "wizard_done": )") + (done ? "true" : "false") +
                                                "}");
        if (i == 0) (void)db.set_app_state("active_profile_id", std::to_string(p.id)).value();
      }
    });
    h.app->settings.lang = Language::En;
    h.open(ScreenId::Profiles);
    EXPECT_TRUE(settle([&] { return screen() != nullptr && screen()->profiles.is_loaded(); }));
    h.frame();
  }

  template <typename F>
  ::testing::AssertionResult settle(F done) {
    return tarlumen::testing::wait_until("the screen's background replies", done, [&] { h.frame(); });
  }

  ProfilesScreen* screen() const { return dynamic_cast<ProfilesScreen*>(h.app->current.screen.get()); }
  std::string* form_text() const {
    if (auto* c = std::get_if<ProfilesDialog::Create>(&screen()->dialog.value)) return &c->text;
    if (auto* r = std::get_if<ProfilesDialog::Rename>(&screen()->dialog.value)) return &r->text;
    return nullptr;
  }
  void type(std::string_view text) {
    h.context.make_current();
    ImGui::GetIO().AddInputCharactersUTF8(std::string(text).c_str());
    h.frame();
  }
  ::testing::AssertionResult waits_for_action() { return settle([&] { return screen() == nullptr || !screen()->action_pending(); }); }
  std::optional<std::string> stored_active_id() {
    auto reply = h.app->db.request([](storage::Storage& db) { return db.get_app_state(workers::kActiveProfileKey); });
    decltype(reply.poll()) got;
    EXPECT_TRUE(tarlumen::testing::wait_until("the stored active profile", [&] { return (got = reply.poll()).has_value(); }));
    return got ? got->value_or(std::nullopt) : std::nullopt;
  }

  mutable ScreenHarness h;
  std::vector<std::int64_t> ids;
};

TEST(ProfilesScreen, AnEmptyDatabaseOpensTheCreateFormAndEnterCreatesTheProfile) {
  tarlumen::testing::LogCapture capture;
  ProfilesApp r;
  EXPECT_EQ(r.h.app->current_id(), ScreenId::Profiles);  // the start screen without a profile
  ASSERT_NE(r.form_text(), nullptr);
  EXPECT_NE(r.h.find_text("There are no profiles yet. Enter a name to create the first one"), nullptr);
  EXPECT_EQ(r.h.find_text("Cancel"), nullptr);
  EXPECT_EQ(r.h.find_text(kit::glyph_text(theme::Icon::chevron_left)), nullptr);  // no back button
  // Escape only refocuses: the screen consumes it and stays.
  r.h.frame({}, {ui::Key::Escape});
  EXPECT_EQ(r.h.app->current_id(), ScreenId::Profiles);
  EXPECT_TRUE(r.screen()->dialog_open);
  r.h.frame();
  r.type("Анна");
  EXPECT_EQ(*r.form_text(), "Анна");
  r.h.frame({}, {ui::Key::Enter});
  ASSERT_TRUE(r.settle([&] { return r.h.app->current_id() != ScreenId::Profiles; }));
  EXPECT_EQ(r.h.app->current_id(), ScreenId::Wizard);  // a new profile has not done the setup
  ASSERT_TRUE(r.h.app->active_profile.has_value());
  EXPECT_EQ(r.h.app->active_profile->name, "Анна");
  EXPECT_EQ(r.stored_active_id(), std::to_string(r.h.app->active_profile->id));
  EXPECT_GE(capture.count("profile selected"), 1U);
}

TEST(ProfilesScreen, NameRulesBlankTooLongAndInUse) {
  tarlumen::testing::LogCapture capture;
  ProfilesApp r({"Anna"});
  ASSERT_TRUE(r.screen()->dialog.is_none());
  r.screen()->execute(*r.h.app, {ProfileAction::NewProfile{}});
  r.h.frames(2);
  EXPECT_NE(r.h.find_text("Cancel"), nullptr);  // rows exist: the form can be left
  // The field takes no 41st character (two bytes each here).
  std::string long_name;
  for (int i = 0; i < 45; ++i) long_name += "ж";
  r.type(long_name);
  EXPECT_EQ(kit::code_point_count(*r.form_text()), 40U);
  EXPECT_EQ(r.form_text()->size(), 80U);
  // Only spaces: "Create" stays off and Enter sends nothing.
  r.screen()->execute(*r.h.app, {ProfileAction::Cancel{}});
  r.screen()->execute(*r.h.app, {ProfileAction::NewProfile{}});
  r.h.frames(2);
  r.type("   ");
  EXPECT_EQ(*r.form_text(), "   ");
  EXPECT_FALSE(screens::profiles::name_is_valid(*r.form_text()));
  r.h.frame({}, {ui::Key::Enter});
  EXPECT_FALSE(r.screen()->action_pending());
  r.h.frame();
  EXPECT_TRUE(r.screen()->dialog_open);
  // A name in use: text 10 under the field, the text kept.
  r.form_text()->assign(" Anna ");
  r.screen()->execute(*r.h.app, {ProfileAction::Confirm{}});
  ASSERT_TRUE(r.waits_for_action());
  r.h.frame();
  EXPECT_EQ(r.screen()->error_text, static_cast<std::int16_t>(Text::profile_name_taken));
  EXPECT_NE(r.h.find_text("A profile with this name already exists"), nullptr);
  EXPECT_EQ(*r.form_text(), " Anna ");
  EXPECT_EQ(capture.count("profile action failed"), 1U);
  // Cancel closes the form; the error goes with it.
  r.screen()->execute(*r.h.app, {ProfileAction::Cancel{}});
  EXPECT_TRUE(r.screen()->dialog.is_none());
  EXPECT_EQ(r.screen()->error_text, -1);
}

TEST(ProfilesScreen, ChoosingAProfileWithItsSetupDoneResetsToHome) {
  ProfilesApp r({"Anna", "Boris"});
  r.h.frame();
  EXPECT_NE(r.h.find_text(kit::glyph_text(theme::Icon::chevron_left)), nullptr);  // an active profile: back shows
  EXPECT_NE(r.h.find_text("active"), nullptr);
  EXPECT_EQ(r.screen()->lines.size(), 2U);
  EXPECT_EQ(r.screen()->lines[0], "level 1 · streak 0 days");
  r.screen()->execute(*r.h.app, {ProfileAction::Select{r.ids[1]}});
  ASSERT_TRUE(r.settle([&] { return r.h.app->current_id() != ScreenId::Profiles; }));
  EXPECT_EQ(r.h.app->current_id(), ScreenId::MainMenu);
  EXPECT_EQ(r.h.app->active_profile->name, "Boris");
  EXPECT_TRUE(r.h.app->stack.empty());
}

TEST(ProfilesScreen, RenamingTheActiveProfileUpdatesTheAppTrimmed) {
  ProfilesApp r({"Anna", "Boris"});
  r.screen()->execute(*r.h.app, {ProfileAction::Rename{"Anna", r.ids[0]}});
  r.h.frame();
  EXPECT_NE(r.h.find_text("Save"), nullptr);
  r.form_text()->assign("  Ann  ");
  r.screen()->execute(*r.h.app, {ProfileAction::Confirm{}});
  ASSERT_TRUE(r.waits_for_action());
  r.h.frame();
  EXPECT_EQ(r.h.app->active_profile->name, "Ann");
  EXPECT_TRUE(r.screen()->dialog.is_none());
  ASSERT_TRUE(r.settle([&] { return r.screen()->profiles.is_loaded(); }));
  EXPECT_EQ(r.screen()->rows()->at(0).name, "Ann");
}

TEST(ProfilesScreen, DeletingAnotherProfileReloadsTheList) {
  ProfilesApp r({"Anna", "Boris"});
  r.screen()->execute(*r.h.app, {ProfileAction::AskDelete{r.ids[1]}});
  r.h.frame();
  EXPECT_NE(r.h.find_text("Boris"), nullptr);
  EXPECT_NE(r.h.find_text("Delete the profile with its results and calibration?"), nullptr);
  // Escape with rows cancels the dialog.
  r.h.frame({}, {ui::Key::Escape});
  EXPECT_TRUE(r.screen()->dialog.is_none());
  EXPECT_EQ(r.h.app->current_id(), ScreenId::Profiles);
  r.screen()->execute(*r.h.app, {ProfileAction::AskDelete{r.ids[1]}});
  r.screen()->execute(*r.h.app, {ProfileAction::Confirm{}});
  ASSERT_TRUE(r.waits_for_action());
  r.h.frame();
  ASSERT_TRUE(r.settle([&] { return r.screen()->profiles.is_loaded(); }));
  EXPECT_EQ(r.screen()->rows()->size(), 1U);
  // Without a dialog Escape is left to the App (which closes the screen).
  EXPECT_FALSE(r.screen()->on_escape());
}

TEST(ProfilesScreen, ARowAsksForRenameBeforeDeleteBeforeChoosing) {
  using screens::profiles::RowChoice;
  EXPECT_EQ(screens::profiles::row_choice(true, true, true), RowChoice::Rename);
  EXPECT_EQ(screens::profiles::row_choice(false, true, true), RowChoice::Delete);
  EXPECT_EQ(screens::profiles::row_choice(false, false, true), RowChoice::Select);
  EXPECT_EQ(screens::profiles::row_choice(false, false, false), RowChoice::None);
}

// The row's own buttons take the pointer: a click on Rename or Delete of another profile asks
// for that and does not choose the profile; they show their hover fill and tooltip; a click
// on the rest of the row still chooses it.
TEST(ProfilesScreen, TheRowsButtonsTakeTheirOwnClicksAndHover) {
  kit::AccessRecorder access;
  ProfilesApp r({"Anna", "Boris"});
  r.h.frame();
  const auto button_of = [&](std::size_t row, std::string_view label) {
    std::vector<ui::Rect> found;
    for (const kit::AccessInfo& a : access.records) {
      if (a.label == label && std::find(found.begin(), found.end(), a.rect) == found.end()) found.push_back(a.rect);
    }
    EXPECT_GT(found.size(), row) << label;
    return found.size() > row ? found[row] : ui::Rect{};
  };
  const ui::Rect remove = button_of(1, "Delete");
  const ui::Rect rename = button_of(1, "Rename");

  // Resting on Delete: the button's hover fill, then its tooltip once the delay has passed.
  const theme::Palette p = theme::Palette::for_theme(Theme::Dark);
  r.h.mouse(remove.center(), false);
  r.h.frames(2);
  bool filled = false;
  for (const ui::Shape& s : r.h.painter.of_kind(ui::ShapeKind::RectFilled)) {
    if (s.rect == remove && s.colour == p.raised) filled = true;
  }
  EXPECT_TRUE(filled) << "Delete shows its hover fill";
  r.h.frames(40);
  ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
  EXPECT_TRUE(tip != nullptr && tip->Active) << "Delete shows its tooltip";
  // The active profile's Delete is disabled and says why on hover.
  r.h.mouse(std::nullopt, false);
  r.h.frames(2);
  EXPECT_FALSE(tip->Active);
  r.h.mouse(button_of(0, "Delete").center(), false);
  r.h.frames(40);
  EXPECT_TRUE(tip->Active) << "the disabled Delete shows why";
  r.h.click(button_of(0, "Delete").center());
  EXPECT_TRUE(r.screen()->dialog.is_none()) << "a click on it does nothing";
  EXPECT_EQ(r.h.app->current_id(), ScreenId::Profiles);

  access.clear();
  r.h.click(remove.center());
  const auto* ask = std::get_if<ProfilesDialog::ConfirmDelete>(&r.screen()->dialog.value);
  ASSERT_NE(ask, nullptr) << "Delete asks";
  EXPECT_EQ(ask->id, r.ids[1]);
  EXPECT_EQ(r.h.app->active_profile->name, "Anna");
  r.screen()->execute(*r.h.app, {ProfileAction::Cancel{}});
  r.h.frames(2);

  r.h.click(rename.center());
  const auto* renaming = std::get_if<ProfilesDialog::Rename>(&r.screen()->dialog.value);
  ASSERT_NE(renaming, nullptr) << "Rename asks";
  EXPECT_EQ(renaming->id, r.ids[1]);
  EXPECT_EQ(renaming->text, "Boris");
  r.screen()->execute(*r.h.app, {ProfileAction::Cancel{}});
  r.h.frames(2);

  // Elsewhere on the row: Boris is chosen.
  const ui::Shape* name = r.h.find_text("Boris");
  ASSERT_NE(name, nullptr);
  r.h.click(name->rect.center());
  ASSERT_TRUE(r.settle([&] { return r.h.app->current_id() != ScreenId::Profiles; }));
  EXPECT_EQ(r.h.app->active_profile->name, "Boris");
}

TEST(ProfilesScreen, AFailedListLoadShowsTheMappedError) {
  ProfilesApp r({"Anna"});
  auto [sender, receiver] = workers::make_reply<workers::Reply<std::vector<storage::Profile>>>();
  r.screen()->profiles.start(workers::DbReply<std::vector<storage::Profile>>(std::move(receiver)));
  (void)sender.send(std::unexpected(workers::WorkerError{workers::WorkerError::Kind::Database, {}}));
  r.h.frame();
  EXPECT_NE(r.h.find_text("Database error. See the log for details"), nullptr);
}

}  // namespace
}  // namespace tarlumen::app
