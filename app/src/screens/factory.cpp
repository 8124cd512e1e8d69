// create_screen: what each new screen takes from the App. Screens that do not exist yet are
// placeholders; the hand-overs that belong to the factory (the settings section) happen here.
#include <utility>

#include "app/app.hpp"
#include "screens/game/game_screen.hpp"
#include "screens/library/screen.hpp"
#include "screens/main_menu/main_menu.hpp"
#include "screens/placeholder.hpp"
#include "screens/prestart/prestart.hpp"
#include "screens/profiles/profiles.hpp"
#include "screens/progress/progress.hpp"
#include "screens/results/results.hpp"
#include "screens/settings/settings_screen.hpp"
#include "screens/tuner/tuner_screen.hpp"
#include "screens/wizard/wizard_screen.hpp"

namespace tarlumen::app {

std::unique_ptr<Screen> create_screen(ScreenId id, std::int64_t argument, App& app) {
  if (id == ScreenId::PreStart) return screens::make_prestart_screen(argument, app);
  if (id == ScreenId::Settings) return screens::SettingsScreen::open(app, screens::make_calibration_pieces());
  if (id == ScreenId::Game) {
    // The prepared attempt moves into the new screen; the slot stays empty.
    std::optional<game::GameSession> session = std::exchange(app.prepared_session, std::nullopt);
    if (session && app.run.sync_test) session->enable_sync_clicks();
    return game::GameScreen::create(std::move(session), app.settings.track_zoom);
  }
  if (id == ScreenId::Library) return std::make_unique<screens::library::LibraryScreen>();
  if (id == ScreenId::Results) return screens::ResultsScreen::open(app);
  if (id == ScreenId::Wizard) return std::make_unique<screens::WizardScreen>(screens::make_calibration_pieces());
  if (id == ScreenId::MainMenu) return std::make_unique<main_menu::MainMenuScreen>();
  if (id == ScreenId::Profiles) return std::make_unique<profiles::ProfilesScreen>();
  if (id == ScreenId::Tuner) return std::make_unique<screens::TunerScreen>();
  if (id == ScreenId::Progress) return std::make_unique<screens::ProgressScreen>();
  return std::make_unique<screens::PlaceholderScreen>(id);
}

}  // namespace tarlumen::app
