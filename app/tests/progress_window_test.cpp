// The progress screen on a real (hidden) window over a seeded database: the three tabs of a
// profile with 120 attempts, three achievements and three measurements, the notice without a
// profile and the failed overview, in every theme, both languages and two sizes. The pictures
// go to progress/ in the build folder; the checks probe a history line and a card.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app_window_support.hpp"
#include "gallery_support.hpp"
#include "progress_fixtures.hpp"
#include "results_fixtures.hpp"
#include "screens/progress/progress.hpp"
#include "app/app_window.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/temp_dir.hpp"
#include "tarlumen/testing/wait.hpp"
#include "theme/palette.hpp"

namespace tarlumen::app {
namespace {

using screens::progress::ProgressLoad;
using screens::progress::ProgressScreen;
using screens::progress::ProgressTab;

enum class Scene { History, Achievements, Range, NoProfile, Failed };

constexpr std::string_view scene_name(Scene s) {
  switch (s) {
    case Scene::History: return "history";
    case Scene::Achievements: return "achievements";
    case Scene::Range: return "range";
    case Scene::NoProfile: return "no_profile";
    case Scene::Failed: return "failed";
  }
  return "";
}

using Size = gallery_test::PictureSize;

shell::RgbaImage render(Scene scene, Theme theme, Language lang, const Size& size, const std::string& png) {
  auto opened = gallery_test::open_app_window([&](storage::Storage& storage) {
    testing::ProgressSeed seed = testing::seed_of(120, {"first_song", "combo_50", "grade_s"},
                                                  {{50, 70}, {48, 72}, {47, 74}}, lang == Language::En ? "en" : "ru");
    seed.extra_settings = R"(, "theme": ")" + std::string(code(theme)) + "\"";
    testing::seed_progress(storage, seed);
    if (scene == Scene::NoProfile) {
      EXPECT_TRUE(storage.set_app_state("active_profile_id", "").has_value());
    }
  });
  if (!opened) return {};
  shell::Shell& window = *opened->window;
  AppFrameHandler& handler = *opened->handler;
  App& app = opened->app();
  app.settings.ui_scale = size.ui_scale;
  opened->still_audio();
  if (scene == Scene::NoProfile) app.settings.lang = lang;
  app.navigate(Navigation::reset(ScreenId::Progress));
  auto* screen = dynamic_cast<ProgressScreen*>(app.current.screen.get());
  EXPECT_NE(screen, nullptr);
  if (screen == nullptr) return {};
  if (scene != Scene::NoProfile) {
    EXPECT_TRUE(tarlumen::testing::wait_until("the progress overview", [&] { return screen->load_state.data() != nullptr; },
                                              [&] { (void)window.render_offscreen(handler, size.width, size.height, 1); }));
  }
  if (scene == Scene::Failed) screen->load_state.value = ProgressLoad::Failed{workers::WorkerError{workers::WorkerError::Kind::Database, {}}};
  if (scene == Scene::Achievements) screen->tab = ProgressTab::Achievements;
  if (scene == Scene::Range) screen->tab = ProgressTab::Range;
  return opened->render(size.width, size.height, 4, png);
}

TEST(ProgressWindow, EveryTabAndStateInEveryThemeLanguageAndSize) {
  ASSERT_TRUE(gallery_test::has_display());
  tarlumen::testing::LogCapture capture;
  const std::filesystem::path out = TARLUMEN_APP_PNG_DIR "/progress";
  std::filesystem::create_directories(out);
  for (const Theme theme : {Theme::Dark, Theme::Light, Theme::HighContrast}) {
    const theme::Palette palette = theme::Palette::for_theme(theme);
    for (const Language lang : {Language::En, Language::Ru}) {
      for (const Size& size : gallery_test::kPictureSizes) {
        // At scale 2 the window is 270 points high: the header, the stacked summary and the
        // tabs alone are taller, and the page itself does not scroll.
        if (size.ui_scale >= 2.0F) continue;
        for (const Scene scene : {Scene::History, Scene::Achievements, Scene::Range, Scene::NoProfile, Scene::Failed}) {
          const std::string name = std::string(scene_name(scene)) + "_" + std::string(code(theme)) + "_" +
                                   (lang == Language::En ? "en" : "ru") + "_" + std::string(size.name) + ".png";
          const shell::RgbaImage img = render(scene, theme, lang, size, (out / name).string());
          ASSERT_EQ(img.width, size.width) << name;
          if (std::string_view(size.name) != "1280") continue;
          // Probes in the wide window: the first history row's bottom line, the first card's fill.
          if (scene == Scene::History) gallery_test::expect_colour(img, 700, 275, palette.border, 40, name.c_str());
          if (scene == Scene::Achievements) gallery_test::expect_colour(img, 480, 322, palette.card, 12, name.c_str());
        }
      }
    }
  }
  EXPECT_EQ(capture.count("window is closing"), 0u);
}

}  // namespace
}  // namespace tarlumen::app
