// create_screen: what each new screen takes from the App. Screens that do not exist yet are
// placeholders; the hand-overs that belong to the factory (the settings section) happen here.
#include "app/app.hpp"
#include "screens/main_menu/main_menu.hpp"
#include "screens/placeholder.hpp"
#include "screens/profiles/profiles.hpp"
#include "screens/results/results.hpp"
#include "screens/tuner/tuner_screen.hpp"

namespace tarlumen::app {

std::unique_ptr<Screen> create_screen(ScreenId id, std::int64_t, App& app) {
  if (id == ScreenId::Settings) {
    // The next settings screen opens on this section once; later ones on the first.
    app.settings_section.reset();
  }
  if (id == ScreenId::Results) return screens::ResultsScreen::open(app);
  if (id == ScreenId::MainMenu) return std::make_unique<main_menu::MainMenuScreen>();
  if (id == ScreenId::Profiles) return std::make_unique<profiles::ProfilesScreen>();
  if (id == ScreenId::Tuner) return std::make_unique<screens::TunerScreen>();
  return std::make_unique<screens::PlaceholderScreen>(id);
}

}  // namespace tarlumen::app
