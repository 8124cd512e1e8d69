// create_screen: what each new screen takes from the App. Screens that do not exist yet are
// placeholders; the hand-overs that belong to the factory (the settings section) happen here.
#include "app/app.hpp"
#include "screens/exercises/screen.hpp"
#include "screens/placeholder.hpp"
#include "screens/range_test/screen.hpp"
#include "screens/results/results.hpp"
#include "screens/tuner/tuner_screen.hpp"

namespace tarlumen::app {

std::unique_ptr<Screen> create_screen(ScreenId id, std::int64_t, App& app) {
  switch (id) {
    case ScreenId::Settings:
      // The next settings screen opens on this section once; later ones on the first.
      app.settings_section.reset();
      break;
    case ScreenId::RangeTest:
      return std::make_unique<range_test::RangeTestScreen>();
    case ScreenId::Exercises:
      return std::make_unique<exercises::ExercisesScreen>(app);
    case ScreenId::Results:
      return screens::ResultsScreen::open(app);
    case ScreenId::Tuner:
      return std::make_unique<screens::TunerScreen>();
    default:
      break;
  }
  return std::make_unique<screens::PlaceholderScreen>(id);
}

}  // namespace tarlumen::app
