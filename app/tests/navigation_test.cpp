// Screen stack changes: every request kind against recording screens, the calls each screen
// gets, the stack afterwards, the log line and the repaint; and the failure-text mapping.
#include <gtest/gtest.h>

#include "app/error_text.hpp"
#include "app/navigation.hpp"
#include "app_fixture.hpp"
#include "screens/settings/settings_screen.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::app {
namespace {

using testing::AppHarness;
using Entries = std::vector<std::pair<ScreenId, std::int64_t>>;
using Strings = std::vector<std::string>;

// One request with the stack before it and all that must follow. In the labels a number after # is
// the entry's second value, so {PreStart, 5} reads pre_start#5, while an entry with 0 shows the
// bare name.
struct NavCase {
  const char* why;
  Entries before;  // bottom first; the last is current
  Navigation nav;
  // The exact calls in order; an extra, missing or swapped call fails the case.
  Strings events;
  Strings after;
  const char* message;  // the navigation log line, or nullptr for none
  int repaints;
  // Expected stack size in the log line, as text, counting the current screen. It is compared only
  // when message is set too, and null leaves it unchecked.
  const char* depth = nullptr;
};

// Runs each request on a fresh app and compares the calls, the stack, the repaints and the log
// line, so no case depends on the one before it.
TEST(Navigate, EveryRequestKind) {
  using S = ScreenId;
  // The event lists fix the order of calls. Replace, Reset and a BackTo that finds no match enter
  // the new screen before any old one is dropped; Close, Section and a BackTo that finds its
  // target drop first and enter last. BackTo PreStart 5 passes over pre_start#7 because the id
  // alone is no match there. When several screens go, Reset drops the current one first and then
  // the rest from the bottom, while Section and a matching BackTo drop from the top down. A
  // payload is received before the screen enters or reactivates.
  const NavCase cases[] = {
      {"None does nothing", {{S::MainMenu, 0}}, Navigation::none(), {}, {"main_menu"}, nullptr, 0},
      {"Open covers the current screen",
       {{S::MainMenu, 0}},
       Navigation::open(S::Library),
       {"exit main_menu", "enter library"},
       {"main_menu", "library"},
       "screen opened",
       1},
      {"Replace drops the current screen, the stack stays",
       {{S::MainMenu, 0}, {S::Game, 0}},
       Navigation::replace(S::Results),
       {"exit game", "enter results", "drop game"},
       {"main_menu", "results"},
       "screen replaced",
       1},
      {"Close reveals the screen below",
       {{S::MainMenu, 0}, {S::Library, 0}},
       Navigation::close(),
       {"exit library", "drop library", "enter main_menu"},
       {"main_menu"},
       "screen closed",
       1},
      {"Close at the bottom reactivates and keeps the screen",
       {{S::Profiles, 0}},
       Navigation::close(),
       {"reactivate profiles"},
       {"profiles"},
       nullptr,
       1},
      {"BackTo finds the song two entries down",
       {{S::MainMenu, 0}, {S::PreStart, 5}, {S::Game, 0}, {S::PreStart, 7}},
       Navigation::back_to(S::PreStart, 5),
       {"exit pre_start#7", "drop pre_start#7", "drop game", "enter pre_start#5"},
       {"main_menu", "pre_start#5"},
       "screens closed",
       1},
      {"BackTo the current song does nothing at all",
       {{S::MainMenu, 0}, {S::PreStart, 5}},
       Navigation::back_to(S::PreStart, 5),
       {},
       {"main_menu", "pre_start#5"},
       nullptr,
       0},
      {"BackTo a missing screen builds it on an empty stack",
       {{S::MainMenu, 0}, {S::Tuner, 0}},
       Navigation::back_to(S::Library),
       {"exit tuner", "enter library", "drop tuner", "drop main_menu"},
       {"library"},
       "screen stack reset",
       1},
      {"Reset empties the stack, old screens dropped bottom first",
       {{S::MainMenu, 0}, {S::Library, 0}, {S::PreStart, 3}},
       Navigation::reset(S::Profiles),
       {"exit pre_start#3", "enter profiles", "drop pre_start#3", "drop main_menu", "drop library"},
       {"profiles"},
       "screen stack reset",
       1},
      {"Section from settings reveals main_menu without on_enter",
       {{S::MainMenu, 0}, {S::Settings, 0}},
       Navigation::section(S::Library),
       {"exit settings", "drop settings", "enter library"},
       {"main_menu", "library"},
       "section opened",
       1,
       "2"},
      {"Section to main_menu enters it",
       {{S::MainMenu, 0}, {S::Library, 0}},
       Navigation::section(S::MainMenu),
       {"exit library", "drop library", "enter main_menu"},
       {"main_menu"},
       "section opened",
       1,
       "1"},
      {"Section with no main_menu builds one underneath",
       {{S::Profiles, 0}, {S::Wizard, 0}},
       Navigation::section(S::Tuner),
       {"exit wizard", "drop wizard", "drop profiles", "enter tuner"},
       {"main_menu", "tuner"},
       "section opened",
       1,
       "2"},
      {"Section keeps what lies below main_menu",
       {{S::Profiles, 0}, {S::MainMenu, 0}, {S::Library, 0}, {S::PreStart, 1}},
       Navigation::section(S::Progress),
       {"exit pre_start#1", "drop pre_start#1", "drop library", "enter progress"},
       {"profiles", "main_menu", "progress"},
       "section opened",
       1,
       "3"},
      {"Section to the current screen hands it the payload, then reactivates",
       {{S::MainMenu, 0}, {S::Settings, 0}},
       Navigation::section(S::Settings, SettingsSection::Game),
       {"receive settings", "reactivate settings"},
       {"main_menu", "settings"},
       nullptr,
       1},
      {"BackTo hands the revealed screen the payload before it enters",
       {{S::MainMenu, 0}, {S::Exercises, 0}, {S::RangeTest, 0}},
       Navigation::back_to(S::Exercises, core::ExerciseKind::siren()),
       {"exit range_test", "drop range_test", "receive exercises", "enter exercises"},
       {"main_menu", "exercises"},
       "screens closed",
       1},
      {"BackTo the current screen with a payload hands it over and stays",
       {{S::MainMenu, 0}, {S::Library, 0}},
       Navigation::back_to(S::Library, LibraryDialog::Folders),
       {"receive library"},
       {"main_menu", "library"},
       nullptr,
       1},
      {"Section to the current screen only reactivates",
       {{S::MainMenu, 0}, {S::Library, 0}},
       Navigation::section(S::Library),
       {"reactivate library"},
       {"main_menu", "library"},
       nullptr,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    AppHarness h;
    h.start();
    // The stack is put in place before the log capture starts and before navigate runs, so the
    // expected events, repaints and log lines are those of the request alone.
    h.set_stack(c.before);
    tarlumen::testing::LogCapture capture;
    h.app->navigate(c.nav);
    EXPECT_EQ(h.script->events, c.events);
    EXPECT_EQ(h.stack_labels(), c.after);
    EXPECT_EQ(h.host->repaints, c.repaints);
    std::size_t nav_logs = 0;
    // Counting all six messages, not just the expected one, also catches a second navigation line
    // with different wording. A case without a message must give none of them.
    for (const char* m : {"screen opened", "screen replaced", "screen closed", "screens closed", "screen stack reset",
                          "section opened"}) {
      nav_logs += capture.count(m);
    }
    if (c.message == nullptr) {
      EXPECT_EQ(nav_logs, 0u);
    } else {
      EXPECT_EQ(nav_logs, 1u);
      // The total of one and this lookup together prove that the single navigation line is the
      // expected one.
      const auto& record = capture.once(c.message);
      EXPECT_EQ(record.target, "tarlumen_app::app");
      // "from" is the screen that was on top before the request and "to" is the one on top now.
      // Both are bare names: going back from pre_start#7 to pre_start#5 logs pre_start twice.
      EXPECT_EQ(record.field("from"), std::string(screen_name(c.before.back().first)));
      EXPECT_EQ(record.field("to"), std::string(screen_name(h.app->current.id)));
      if (c.depth != nullptr) {
        EXPECT_EQ(record.field("depth"), c.depth);
      }
    }
  }
}

// The table test works out both names from screen_name and the app's current screen. Here they are
// written out, so a wrong name from either source shows up.
TEST(Navigate, ScreenClosedNamesTheClosedAndTheRevealedScreen) {
  AppHarness h;
  h.start();
  h.set_stack({{ScreenId::MainMenu, 0}, {ScreenId::Library, 0}});
  tarlumen::testing::LogCapture capture;
  h.app->navigate(Navigation::close());
  const auto& record = capture.once("screen closed");
  EXPECT_EQ(record.field("from"), "library");
  EXPECT_EQ(record.field("to"), "main_menu");
}

// Calls the factory directly, without navigate. A payload of SettingsSection::Game must reach the
// screen's section, and an empty payload must leave it on Audio.
TEST(CreateScreen, SettingsOpenOnTheSectionTheNavigationCarries) {
  AppHarness h;
  h.start({}, false);
  auto asked = create_screen(ScreenId::Settings, SettingsSection::Game, *h.app);
  auto plain = create_screen(ScreenId::Settings, {}, *h.app);
  // The cast to a reference throws std::bad_cast if the factory built another kind of screen,
  // which fails the test.
  EXPECT_EQ(dynamic_cast<screens::settings::SettingsScreen&>(*asked).section, SettingsSection::Game);
  EXPECT_EQ(dynamic_cast<screens::settings::SettingsScreen&>(*plain).section, SettingsSection::Audio);
}

TEST(CreateScreen, EveryIdGivesAScreen) {
  AppHarness h;
  h.start({}, false);
  // The loop follows all_screens(), so a new id is covered once it is in that list. Every screen
  // gets the payload 0, even settings, which elsewhere takes a SettingsSection, so the factory has
  // to cope with a payload of another kind.
  for (const ScreenId id : all_screens()) {
    EXPECT_NE(create_screen(id, 0, *h.app), nullptr) << screen_name(id);
  }
}

// Job and Internal share one text, while the other kinds in the table each have their own.
TEST(ErrorTextKey, EachKindHasItsText) {
  using Kind = workers::WorkerError::Kind;
  const std::pair<workers::WorkerError, Text> cases[] = {
      {{Kind::Invalid, {}}, Text::value_not_allowed},
      {{Kind::Database, {}}, Text::database_error},
      {{Kind::NotFound, {}}, Text::record_not_found},
      {{Kind::DuplicateName, {}}, Text::profile_name_taken},
      {{Kind::SchemaTooNew, {}}, Text::database_too_new},
      {{Kind::Internal, {}}, Text::internal_error},
      // A job's own text is never read as a storage failure, even when it spells one.
      {{Kind::Job, "record not found"}, Text::internal_error},
      {{Kind::Job, ""}, Text::internal_error},
  };
  // A mismatch prints the error and the loop goes on, so one run shows every wrong mapping.
  for (const auto& [error, id] : cases) EXPECT_EQ(error_text_key(error), id) << error;
}

}  // namespace
}  // namespace tarlumen::app
