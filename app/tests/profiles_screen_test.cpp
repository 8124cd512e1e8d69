// The profiles screen with the real database thread: the first-profile form of an empty
// database, typing and Enter, the name rules (blank, 41 characters, a name in use), choosing,
// renaming and deleting, Escape, and the row's click priority.
#include <gtest/gtest.h>

#include <imgui.h>

#include <chrono>
#include <thread>

#include "kit/widgets/buttons.hpp"
#include "kit/widgets/text_field.hpp"
#include "screens/profiles/profiles.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"
#include "workers/db_jobs.hpp"

namespace tarlumen::app {
namespace {

using profiles::ProfileAction;
using profiles::ProfilesDialog;
using profiles::ProfilesScreen;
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
    auto reply = h.app->db.request([](storage::Storage& db) { return db.get_app_state(workers::ACTIVE_PROFILE_KEY); });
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
  EXPECT_EQ(r.h.find_text(kit::glyph_text(profiles::glyph::kBack)), nullptr);  // no back button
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
  EXPECT_FALSE(profiles::name_is_valid(*r.form_text()));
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
  EXPECT_NE(r.h.find_text(kit::glyph_text(profiles::glyph::kBack)), nullptr);  // an active profile: back shows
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
  using profiles::RowChoice;
  EXPECT_EQ(profiles::row_choice(true, true, true), RowChoice::Rename);
  EXPECT_EQ(profiles::row_choice(false, true, true), RowChoice::Delete);
  EXPECT_EQ(profiles::row_choice(false, false, true), RowChoice::Select);
  EXPECT_EQ(profiles::row_choice(false, false, false), RowChoice::None);
}

TEST(ProfilesScreen, AFailedListLoadShowsTheMappedError) {
  ProfilesApp r({"Anna"});
  auto [sender, receiver] = workers::make_reply<workers::Reply<std::vector<storage::Profile>>>();
  r.screen()->profiles.start(workers::DbReply<std::vector<storage::Profile>>(std::move(receiver)));
  (void)sender.send(std::unexpected(std::string("database error")));
  r.h.frame();
  EXPECT_NE(r.h.find_text("Database error. See the log for details"), nullptr);
}

}  // namespace
}  // namespace tarlumen::app
