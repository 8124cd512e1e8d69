// The results screen on a real (hidden) window, for a look at every state in every theme,
// language and size: saved with a record, a level-up, a streak and three achievements; saving;
// failed with "Retry saving"; too short; an exercise. The pictures go to results/ in the build
// folder; the checks probe the grade ring, the cards and the bottom bar.
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app_window_support.hpp"
#include "gallery_support.hpp"
#include "results_fixtures.hpp"
#include "screens/results/results.hpp"
#include "app/app_window.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/temp_dir.hpp"
#include "theme/palette.hpp"
#include "workers/channel.hpp"

namespace tarlumen::app {
namespace {

using screens::results::ResultsScreen;
using screens::results::ResultsState;
using screens::results::SaveState;

enum class Scene { Saved, Saving, Failed, TooShort, Exercise };

constexpr std::string_view scene_name(Scene s) {
  switch (s) {
    case Scene::Saved: return "saved";
    case Scene::Saving: return "saving";
    case Scene::Failed: return "failed";
    case Scene::TooShort: return "too_short";
    case Scene::Exercise: return "exercise";
  }
  return "";
}

// Keeps the sending side of a pending save alive while the picture is taken.
struct Pending {
  std::optional<workers::ReplySender<workers::Reply<finish::SaveOutcome>>> sender;
};

ResultsState scene_state(Scene scene, std::int64_t song_id, Pending& pending) {
  ResultsState s;
  s.spec = scene == Scene::Exercise ? testing::siren_spec() : testing::song_spec(song_id);
  s.result = testing::results_result(scene == Scene::Exercise ? 7300 : 9120);
  s.duration_s = 62.0;
  s.active_s = scene == Scene::TooShort ? 6.5 : 48.0;
  s.started_at = 1'700'000'000;
  switch (scene) {
    case Scene::Saved: {
      finish::SaveOutcome o = testing::rich_outcome();
      s.save_state.value = SaveState::Saved{std::move(o)};
      s.outcome_applied = true;
      s.xp_anim_start = -1000.0;  // the animation is over
      break;
    }
    case Scene::Saving: {
      auto [sender, receiver] = workers::make_reply<workers::Reply<finish::SaveOutcome>>();
      pending.sender.emplace(std::move(sender));
      s.save_state.value = SaveState::Saving{workers::DbReply<finish::SaveOutcome>(std::move(receiver)), false};
      break;
    }
    case Scene::Failed:
      s.save_state.value = SaveState::Failed{workers::WorkerError{workers::WorkerError::Kind::Database, {}}};
      s.failure_toast_shown = true;  // the toast would cover the bottom bar in the picture
      break;
    case Scene::TooShort: break;
    case Scene::Exercise: {
      finish::SaveOutcome o = testing::rich_outcome();
      o.is_record = false;
      o.previous_best = std::nullopt;
      o.new_achievements = {};
      o.freeze_used = false;
      o.level_after = 2;
      o.xp_in_level_after = 260;
      o.xp_for_next_after = 283;
      s.save_state.value = SaveState::Saved{std::move(o)};
      s.outcome_applied = true;
      s.xp_anim_start = -1000.0;
      break;
    }
  }
  return s;
}

struct Size {
  int width;
  int height;
  float ui_scale;
  std::string_view name;
};

shell::RgbaImage render(Scene scene, Theme theme, Language lang, const Size& size, const std::string& png) {
  const int width = size.width;
  const int height = size.height;
  const std::string settings = std::string(R"({"wizard_done": true, "lang": ")") + (lang == Language::En ? "en" : "ru") +
                               R"(", "theme": ")" + std::string(code(theme)) + R"(", "ui_scale": )" +
                               std::to_string(size.ui_scale) + "}";
  auto opened = gallery_test::open_app_window(
      [&](storage::Storage& storage) { gallery_test::add_profile_with_settings(storage, settings); });
  if (!opened) return {};
  opened->still_audio();
  Pending pending;
  opened->app().current =
      ScreenEntry{ScreenId::Results, 0, std::make_unique<ResultsScreen>(scene_state(scene, 1, pending))};
  return opened->render(width, height, 4, png);
}

TEST(ResultsWindow, EveryStateInEveryThemeLanguageAndSize) {
  ASSERT_TRUE(gallery_test::has_display());
  tarlumen::testing::LogCapture capture;
  const std::filesystem::path out = TARLUMEN_APP_PNG_DIR "/results";
  std::filesystem::create_directories(out);
  for (const Theme theme : {Theme::Dark, Theme::Light, Theme::HighContrast}) {
    const theme::Palette palette = theme::Palette::for_theme(theme);
    for (const Language lang : {Language::En, Language::Ru}) {
      // 960 x 540 at the interface scale 1.25 is 768 points wide: the narrow layout; at scale 1
      // it is the wide layout in a small window (the saved state only); a tall narrow window shows
      // the stacked cards below the score card without scrolling.
      for (const Size& size : {Size{1280, 720, 1.0F, "1280"}, Size{960, 540, 1.25F, "960_narrow"},
                               Size{960, 540, 1.0F, "960"}, Size{960, 540, 2.0F, "960_x2"},
                               Size{720, 1100, 1.0F, "720_1100"}, Size{720, 1280, 1.0F, "720_tall"}}) {
        for (const Scene scene : {Scene::Saved, Scene::Saving, Scene::Failed, Scene::TooShort, Scene::Exercise}) {
          if ((size.name == "960" || size.name == "720_tall" || size.name == "720_1100") && scene != Scene::Saved) continue;
          const std::string name = std::string(scene_name(scene)) + "_" + std::string(code(theme)) + "_" +
                                   (lang == Language::En ? "en" : "ru") + "_" + std::string(size.name) + ".png";
          const shell::RgbaImage img = render(scene, theme, lang, size, (out / name).string());
          ASSERT_EQ(img.width, size.width) << name;
          // The bottom bar's line runs across the window 56 points above the panel's bottom margin.
          const int line_y = static_cast<int>((static_cast<float>(size.height) / size.ui_scale - 24.0F - 56.0F) *
                                              size.ui_scale + 0.5F);
          gallery_test::expect_colour(img, size.width / 2, line_y, palette.border, 40, name.c_str());
        }
      }
    }
  }
  EXPECT_EQ(capture.count("window is closing"), 0u);
}

// The score card is sized for one row layout and its contents take that same layout. In high
// contrast the card's outline makes the contents 2 px narrower than the width the card is sized
// from, so at window widths next to each of the layout's breakpoints a second measurement
// would choose another layout than the card's, and the level bar would hang out of the card
// over the chart below: the layout check of each picture finds that. Each run of widths must
// cross its breakpoint (two card heights), so a change of margins cannot leave it testing
// nothing.
TEST(ResultsWindow, TheScoreCardHoldsItsContentsNextToEachBreakpoint) {
  ASSERT_TRUE(gallery_test::has_display());
  const std::string settings = R"({"wizard_done": true, "lang": "en", "theme": "high_contrast"})";
  struct Run {
    const char* breakpoint;
    int first_width;
    int last_width;
  };
  // The body is the window less its margins (and, below one row, less the scroll bar).
  for (const Run& run : {Run{"one row / two rows", 1129, 1137}, Run{"two rows / three rows", 848, 856}}) {
    SCOPED_TRACE(run.breakpoint);
    std::set<int> card_heights;
    for (int width = run.first_width; width <= run.last_width; ++width) {
      auto opened = gallery_test::open_app_window(
          [&](storage::Storage& storage) { gallery_test::add_profile_with_settings(storage, settings); });
      ASSERT_NE(opened, nullptr);
      opened->still_audio();
      Pending pending;
      opened->app().current =
          ScreenEntry{ScreenId::Results, 0, std::make_unique<ResultsScreen>(scene_state(Scene::Saved, 1, pending))};
      ui::LayoutRecord record;
      const std::string name = "saved_high_contrast_en_" + std::to_string(width);
      EXPECT_TRUE(
          gallery_test::render_checked(*opened->window, *opened->handler, width, 720, 4, name, &record).has_value());
      for (const ui::ProbedHolder& h : record.holders) {
        if (h.name == "card") {  // the score card comes first
          card_heights.insert(static_cast<int>(h.rect.height()));
          break;
        }
      }
    }
    EXPECT_EQ(card_heights.size(), 2u) << "the widths do not cross the breakpoint";
  }
}

}  // namespace
}  // namespace tarlumen::app
