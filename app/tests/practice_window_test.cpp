// The range test and the exercises screen on a real (hidden) window, in every theme, both
// languages and two window sizes; the pictures are saved in the build folder for a look.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <vector>

#include "app_window_support.hpp"
#include "gallery_support.hpp"
#include "screens/exercises/screen.hpp"
#include "screens/range_test/screen.hpp"
#include "app/app_window.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/temp_dir.hpp"

namespace tarlumen::app {
namespace {

// Renders each practice screen state on a hidden window and writes it as a PNG, while the test
// checks only one dimension of each picture. render takes a Shot for the state and a Look for
// theme, language and size; it fills the database, opens the window, swaps in a still audio port
// and puts the wanted screen in place by hand. The order matters, since the screen is created and
// entered only after the audio and settings it works with are set.
enum class Shot : std::uint8_t { RangeCaptured, RangeNoMicrophone, ExercisesHold, ExercisesSiren, ExercisesNoProfile };

struct Look {
  const char* theme;
  const char* lang;
  int width;
  int height;
  // The tall pictures leave these two at their defaults, as their file names end in a fixed
  // "_960_tall".
  float ui_scale = 1.0F;
  const char* size = "";
};

std::string shot_name(Shot shot) {
  switch (shot) {
    case Shot::RangeCaptured: return "range_test";
    case Shot::RangeNoMicrophone: return "range_test_no_mic";
    case Shot::ExercisesHold: return "exercises_hold";
    case Shot::ExercisesSiren: return "exercises_siren";
    case Shot::ExercisesNoProfile: return "exercises_no_profile";
  }
  return "shot";
}

shell::RgbaImage render(Shot shot, const Look& look, const std::filesystem::path& png) {
  const bool profile = shot != Shot::ExercisesNoProfile;
  // The JSON is put together by hand without escaping, which works because themes and languages
  // are plain words here.
  const std::string settings = std::string(R"({"wizard_done": true, "lang": ")") + look.lang + R"(", "theme": ")" +
                               look.theme + "\", " + gallery_test::ui_scale_json(look.ui_scale) + "}";
  auto opened = gallery_test::open_app_window([&](storage::Storage& storage) {
    if (!profile) return;
    auto p = storage.create_profile("Anna", 1);
    EXPECT_TRUE(storage.set_profile_settings(p->id, settings).has_value());
    // The captured shot starts without a stored range, because it saves its own through the screen
    // further down.
    if (shot != Shot::RangeCaptured) {
      EXPECT_TRUE(storage.record_range(p->id, 48, 67, 2).has_value());
    }
    EXPECT_TRUE(storage.set_app_state("active_profile_id", std::to_string(p->id)).has_value());
  });
  if (!opened) return {};
  App& app = opened->app();
  // Without a profile there is no row to hold the settings, so they go straight into the App;
  // otherwise the picture would miss its theme and language.
  if (!profile) app.settings = settings::from_json(settings);
  auto microphone = testing::still_audio_port();
  microphone->state().analysis_running = shot != Shot::RangeNoMicrophone;  // a running microphone, or one whose analysis stopped
  app.audio_status.restart_requested = false;
  app.audio = std::move(microphone);
  const bool range_test = shot == Shot::RangeCaptured || shot == Shot::RangeNoMicrophone;
  const ScreenId id = range_test ? ScreenId::RangeTest : ScreenId::Exercises;
  // The current screen is replaced directly, without navigation, so on_enter has to be called by
  // hand.
  app.current = ScreenEntry{id, 0, create_screen(id, 0, app)};
  app.current.screen->on_enter(app);
  if (shot == Shot::RangeCaptured) {
    auto& capture = dynamic_cast<screens::range_test::RangeTestScreen&>(*app.current.screen).capture;
    // The tracker is filled as if someone had sung: notes 48 to 67 found, and a held note near 60
    // lasting from 3.0 to 3.6 s, which is 60 frames at a hundred per second. save then takes the
    // range from it.
    capture.tracker.lowest = 48;
    capture.tracker.highest = 67;
    capture.tracker.in_run = true;
    capture.tracker.run_mean = 60.2;
    capture.tracker.run_start = 3.0;
    capture.tracker.run_last = 3.6;
    capture.tracker.run_frames = 60;
    capture.save(app);
  }
  if (shot == Shot::ExercisesSiren) {
    dynamic_cast<screens::exercises::ExercisesScreen&>(*app.current.screen).select_kind(app, core::ExerciseKind::siren());
  }
  return opened->render(look.width, look.height, 4, png.string());
}

TEST(PracticeWindow, RangeTestAndExercisesInEveryThemeLanguageAndSize) {
  ASSERT_TRUE(gallery_test::has_display());
  tarlumen::testing::LogCapture capture;
  const std::filesystem::path out = std::filesystem::path(TARLUMEN_APP_PNG_DIR) / "practice";
  std::filesystem::create_directories(out);
  std::vector<Look> looks;
  // Each size gives three themes times two languages, so six looks, and each look is rendered for
  // all five shots.
  for (const gallery_test::PictureSize& size : gallery_test::kPictureSizes) {
    for (const char* theme : {"dark", "light", "high_contrast"}) {
      for (const char* lang : {"en", "ru"}) looks.push_back({theme, lang, size.width, size.height, size.ui_scale, size.name});
    }
  }
  for (const Shot shot : {Shot::RangeCaptured, Shot::RangeNoMicrophone, Shot::ExercisesHold, Shot::ExercisesSiren,
                          Shot::ExercisesNoProfile}) {
    for (const Look& look : looks) {
      const std::string name = shot_name(shot) + "_" + look.theme + "_" + look.lang + "_" + look.size + ".png";
      const auto image = render(shot, look, out / name);
      // If the window cannot be opened, render returns an empty image, so this check also stops
      // the test in that case.
      ASSERT_EQ(image.width, look.width) << name;
    }
  }
  // Under 760 px of width the exercises screen stacks its blocks; a tall window shows the
  // settings panel below the list and the voice card.
  for (const Shot shot : {Shot::ExercisesHold, Shot::ExercisesSiren}) {
    for (const Look& look : {Look{"dark", "en", 960, 1200}, Look{"light", "ru", 960, 1200}}) {
      const std::string name = shot_name(shot) + "_" + look.theme + "_" + look.lang + "_960_tall.png";
      const auto image = render(shot, look, out / name);
      ASSERT_EQ(image.height, look.height) << name;
    }
  }
  std::cout << "written to " << out << "\n";
}

}  // namespace
}  // namespace tarlumen::app
