// The home and profiles screens on a real (hidden) window, for a look in every theme, language
// and size: home with a profile (level, streak, practice, a notice, the quick start with its
// decoration, three songs), home without a profile over an empty library, the profile list, the
// create form and the delete dialog. The pictures go to home/ in the build folder.
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "app_window_support.hpp"
#include "gallery_support.hpp"
#include "platform/time.hpp"
#include "results_fixtures.hpp"
#include "screens/main_menu/main_menu.hpp"
#include "screens/profiles/profiles.hpp"
#include "app/app_window.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/temp_dir.hpp"
#include "tarlumen/testing/wait.hpp"
#include "theme/palette.hpp"

namespace tarlumen::app {
namespace {

// The first two values open the main menu and the other three the profiles screen; render()
// branches on that.
enum class Scene { Home, HomeNoProfile, List, Create, Delete };

// The names become the start of the picture file names, so they must differ from each other.
constexpr std::string_view scene_name(Scene s) {
  switch (s) {
    case Scene::Home: return "home";
    case Scene::HomeNoProfile: return "home_no_profile";
    case Scene::List: return "profiles";
    case Scene::Create: return "create";
    case Scene::Delete: return "delete";
  }
  return "";
}

using Size = gallery_test::PictureSize;

// Titles and artists mix Latin and Cyrillic so both scripts show up in the pictures whatever the
// interface language.
std::vector<storage::IndexedSong> three_songs() {
  std::vector<storage::IndexedSong> out;
  const char* titles[] = {"Blue Morning", "Северный ветер", "Paper Lanterns"};
  const char* artists[] = {"The Lanterns", "Ария Ночи", "Mira Vale"};
  const double durations[] = {192.4, 245.0, 61.0};
  for (int i = 0; i < 3; ++i) {
    storage::IndexedSong s;
    s.path = "/music/song" + std::to_string(i) + ".txt";
    s.hash = "h" + std::to_string(i);
    s.format = "ultrastar";
    s.title = titles[i];
    s.artist = artists[i];
    s.duration = durations[i];
    out.push_back(s);
  }
  return out;
}

// Frames until `done` holds.
template <typename F>
void settle(shell::Shell& window, AppFrameHandler& handler, F done) {
  // Draws small throwaway frames and pumps the app until the condition holds. A timeout is
  // recorded as a failure but does not stop the caller.
  EXPECT_TRUE(tarlumen::testing::wait_until("the home screen's loads", done, [&] {
    (void)window.render_offscreen(handler, 320, 200, 1);
    handler.app().pump();
  }));
}

// Fills a database, opens the app over it, goes to the scene's screen, waits for its loads, puts
// it in the wanted state and only then draws the picture. Returns an empty image if the window
// cannot be opened.
shell::RgbaImage render(Scene scene, Theme theme, Language lang, const Size& size, const std::string& png) {
  const bool with_profile = scene != Scene::HomeNoProfile;
  // Only a profile can store these settings. Without one, language and theme are set directly on
  // the app further down.
  const std::string settings = std::string(R"({"wizard_done": true, "lang": ")") + (lang == Language::En ? "en" : "ru") +
                               R"(", "theme": ")" + std::string(code(theme)) + R"("})";
  std::int64_t second_id = 0;
  auto opened = gallery_test::open_app_window(
      [&](storage::Storage& storage) {
        if (with_profile) {
          auto profile = storage.create_profile("Анна", 1);
          const std::int32_t today = platform::time::day_number(platform::time::today());
          // 1703 XP is exactly the start of level 5. A last day of yesterday keeps the five-day
          // streak showing whenever the test runs.
          EXPECT_TRUE(storage.update_profile_progress(profile->id, 1703, {5, today - 1, std::nullopt}).has_value());
          EXPECT_TRUE(storage.set_profile_settings(profile->id, settings).has_value());
          EXPECT_TRUE(storage.record_range(profile->id, 48, 67, 10).has_value());
          // 420 seconds are 7 minutes, short of the 10-minute goal, so the card shows a day in
          // progress.
          EXPECT_TRUE(storage.add_practice_seconds(profile->id, today, 420.0).has_value());
          EXPECT_TRUE(storage.set_app_state("active_profile_id", std::to_string(profile->id)).has_value());
          // Kept for the delete scene, which asks about this profile and not the active one.
          second_id = storage.create_profile("Boris", 2)->id;
          (void)storage.update_profile_progress(second_id, 120, {1, today, std::nullopt});
          (void)storage.create_profile("Clara", 3);
        } else {
          // No profile is created in this branch, so the id matches nothing and the app starts
          // without an active profile.
          EXPECT_TRUE(storage.set_app_state("active_profile_id", "999").has_value());
        }
      },
      {.styled = true});
  if (!opened) return {};
  shell::Shell& window = *opened->window;
  AppFrameHandler& handler = *opened->handler;
  App& app = opened->app();
  app.settings.ui_scale = size.ui_scale;
  opened->still_audio();  // a running input: no device toast
  if (!with_profile) {
    app.settings.lang = lang;
    app.settings.theme = theme;
  }
  const bool home = scene == Scene::Home || scene == Scene::HomeNoProfile;
  // Comes after scale, language, theme and audio are in place, so the screen is entered with them.
  app.navigate(Navigation::reset(home ? ScreenId::MainMenu : ScreenId::Profiles));
  if (home) {
    // The app owns the screen; the pointer holds only while no further navigation replaces it.
    auto* screen = dynamic_cast<screens::main_menu::MainMenuScreen*>(app.current.screen.get());
    EXPECT_NE(screen, nullptr);
    settle(window, handler, [&] {
      // The scan has to be over as well, so that no late result lands on top of the rows put in
      // below. Practice time is waited for only with a profile, because without one it is never
      // requested.
      return app.library.songs.is_loaded() && !app.library.scan_task &&
             (!with_profile || screen->practice_today.is_loaded());
    });
    if (with_profile) {
      // The start-up scan finds no /music folder; the rows stand in for a scanned library.
      std::vector<storage::SongRow> rows;
      std::int64_t id = 1;
      for (const storage::IndexedSong& s : three_songs()) {
        storage::SongRow row;
        row.id = id;
        row.title = s.title;
        row.artist = s.artist;
        // The third song gets a duration that is not a number, so the dash appears in the picture
        // beside ordinary times.
        row.duration = id == 3 ? std::nan("") : s.duration;
        // Raises id for the next row, so it must stay after the lines that read it. The rows get
        // ids 1 to 3 and dates 101 to 103, which makes the third song the newest.
        row.added_at = 100 + id++;
        rows.push_back(row);
      }
      app.library.songs.set_loaded(std::move(rows));
      // The screen caches its song rows and rebuilds them when this number changes; without the
      // step it would go on showing the old list.
      ++app.library.generation;
    }
  } else {
    auto* screen = dynamic_cast<screens::profiles::ProfilesScreen*>(app.current.screen.get());
    EXPECT_NE(screen, nullptr);
    settle(window, handler, [&] { return screen->profiles.is_loaded(); });
    // The form and the dialog are opened through the screen's own actions, once the profile list
    // has loaded.
    if (scene == Scene::Create) (void)screen->execute(app, {screens::profiles::ProfileAction::NewProfile{}});
    if (scene == Scene::Delete) (void)screen->execute(app, {screens::profiles::ProfileAction::AskDelete{second_id}});
  }
  (void)window.render_offscreen(handler, size.width, size.height, 4);  // focus lands in the first frame
  return opened->render(size.width, size.height, 4, png);
}

// Three themes, two languages and five scenes make 30 pictures for each size.
TEST(HomeWindow, EveryStateInEveryThemeLanguageAndSize) {
  ASSERT_TRUE(gallery_test::has_display());
  tarlumen::testing::LogCapture capture;
  // The macro must be a string literal, as it is joined to "/home" at compile time.
  const std::filesystem::path out = TARLUMEN_APP_PNG_DIR "/home";
  std::filesystem::create_directories(out);
  for (const Theme theme : {Theme::Dark, Theme::Light, Theme::HighContrast}) {
    const theme::Palette palette = theme::Palette::for_theme(theme);
    for (const Language lang : {Language::En, Language::Ru}) {
      for (const Size& size : gallery_test::kPictureSizes) {
        for (const Scene scene : {Scene::Home, Scene::HomeNoProfile, Scene::List, Scene::Create, Scene::Delete}) {
          // Scene, theme, language and size are all in the name, so no picture overwrites another.
          const std::string name = std::string(scene_name(scene)) + "_" + std::string(code(theme)) + "_" +
                                   (lang == Language::En ? "en" : "ru") + "_" + std::string(size.name) + ".png";
          const shell::RgbaImage img = render(scene, theme, lang, size, (out / name).string());
          // An empty image from a failed opening stops the test here, before a pixel is read from
          // it.
          ASSERT_EQ(img.width, size.width) << name;
          // The window's bottom-right corner is the panel's background.
          gallery_test::expect_colour(img, size.width - 4, size.height - 4, palette.bg, 40, name.c_str());
        }
      }
    }
  }
  // The capture began before the first window opened, so the count covers every picture.
  EXPECT_EQ(capture.count("window is closing"), 0u);
}

}  // namespace
}  // namespace tarlumen::app
