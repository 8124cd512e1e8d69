// create_screen: what each new screen takes from the App and from the navigation's payload; the
// hand-over of the prepared attempt happens here.
#include <utility>

#include "app/app.hpp"
#include "screens/exercises/screen.hpp"
#include "screens/game/game_screen.hpp"
#include "screens/library/screen.hpp"
#include "screens/main_menu/main_menu.hpp"
#include "screens/prestart/prestart.hpp"
#include "screens/profiles/profiles.hpp"
#include "screens/progress/progress.hpp"
#include "screens/range_test/screen.hpp"
#include "screens/results/results.hpp"
#include "screens/settings/settings_screen.hpp"
#include "screens/tuner/tuner_screen.hpp"
#include "screens/wizard/wizard_screen.hpp"

namespace tarlumen::app {

// Builds a new screen for the id. The payload is a variant: a screen that expects a certain type
// must cope with another one or none.
std::unique_ptr<Screen> create_screen(ScreenId id, const NavPayload& payload, App& app) {
  switch (id) {
    case ScreenId::PreStart: {
      // Without a song in the payload the pre-start screen is asked for song id 0.
      const SongId* song = std::get_if<SongId>(&payload);
      return screens::prestart::make_prestart_screen(song != nullptr ? *song : 0, app);
    }
    case ScreenId::Settings:
      // Settings and the wizard each receive calibration pieces made for them alone, so the two
      // screens do not share these objects.
      return screens::settings::SettingsScreen::open(payload, screens::calibration::make_calibration_pieces());
    case ScreenId::Wizard:
      return std::make_unique<screens::wizard::WizardScreen>(screens::calibration::make_calibration_pieces());
    case ScreenId::RangeTest:
      return std::make_unique<screens::range_test::RangeTestScreen>();
    case ScreenId::Exercises:
      // The constructor applies a kind from the payload itself; no receive() call is needed for a
      // new screen.
      return std::make_unique<screens::exercises::ExercisesScreen>(app, payload);
    case ScreenId::Results:
      return screens::results::ResultsScreen::open(app);
    case ScreenId::Tuner:
      return std::make_unique<screens::tuner::TunerScreen>();
    case ScreenId::Progress:
      return std::make_unique<screens::progress::ProgressScreen>();
    case ScreenId::MainMenu:
      return std::make_unique<screens::main_menu::MainMenuScreen>();
    case ScreenId::Profiles:
      return std::make_unique<screens::profiles::ProfilesScreen>();
    // Exchanging with nullopt matters: an optional that is only moved from still counts as filled,
    // and the next game screen would get an emptied session.
    case ScreenId::Game: {
      // The prepared attempt moves into the new screen; the slot stays empty.
      std::optional<app::game::GameSession> session = std::exchange(app.handover.prepared, std::nullopt);
      // Sync clicks must be switched on here, before the session moves into the screen.
      if (session && app.run.config.sync_test) session->enable_sync_clicks();
      // With nothing prepared the screen is still created, without a session, and closes itself at
      // its first logic() call.
      return screens::game::GameScreen::create(std::move(session), app.settings.track_zoom);
    }
    case ScreenId::Library:
      // The library gets the payload unread and interprets it itself.
      return std::make_unique<screens::library::LibraryScreen>(payload);
  }
  return std::make_unique<screens::main_menu::MainMenuScreen>();  // not reached: every id has its case
}

}  // namespace tarlumen::app
