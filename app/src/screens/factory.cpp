// create_screen: what each new screen takes from the App. Screens that do not exist yet are
// placeholders; the hand-overs that belong to the factory (the settings section) happen here.
#include "app/app.hpp"
#include "screens/library/screen.hpp"
#include "screens/placeholder.hpp"
#include "screens/results/results.hpp"

namespace tarlumen::app {

std::unique_ptr<Screen> create_screen(ScreenId id, std::int64_t, App& app) {
  if (id == ScreenId::Settings) {
    // The next settings screen opens on this section once; later ones on the first.
    app.settings_section.reset();
  }
  if (id == ScreenId::Library) return std::make_unique<screens::library::LibraryScreen>();
  if (id == ScreenId::Results) return screens::ResultsScreen::open(app);
  return std::make_unique<screens::PlaceholderScreen>(id);
}

}  // namespace tarlumen::app
