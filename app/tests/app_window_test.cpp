// The App on a real (hidden) window: frames drawn offscreen show the start screen's header on
// the theme's background and the sidebar on the section screens; the pictures are saved for a look.
#include <cstdlib>
#include <iostream>
#include <optional>

#include <gtest/gtest.h>

#include <imgui.h>

// Shots name only what differs from the default.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "app_window_support.hpp"
#include "bare_header.hpp"
#include "gallery_support.hpp"
#include "screens/tuner/tuner_screen.hpp"
#include "tarlumen/app_testing/fake_audio_port.hpp"
#include "app/app_window.hpp"
#include "shell/window_icon.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/temp_dir.hpp"
#include "theme/palette.hpp"

namespace tarlumen::app {
namespace {

using gallery_test::inked;

// The home header with the chip's popup opened, to look at the popup.
class PopupScreen final : public Screen {
 public:
  Navigation ui(ScreenRegion& region, App& app) override {
    if (region.ui == nullptr) return {};
    ImGui::OpenPopup("audio-status-popup");
    return testing::draw_bare_header(*region.ui, app, ScreenId::MainMenu);
  }
  void on_enter(App&) override {}
};

// A running input for the popup's meter.
std::unique_ptr<testing::FakeAudioPort> live_input() {
  auto state = testing::named_audio_state();
  state->noise_gate = -45.0F;
  state->level = {0.35F, -18.0F};
  return std::make_unique<testing::FakeAudioPort>(std::move(state));
}

struct Shot {
  std::optional<ScreenId> screen;  // none: the start screen
  bool popup = false;
  bool live_input = false;  // a running microphone instead of the real audio start
  int width = 1280;
  int height = 720;
  std::shared_ptr<testing::FakeAudioState> audio;  // a fake audio service over this state
};

shell::RgbaImage render(const char* settings_json, const std::string& png, Shot shot = {}) {
  auto opened = gallery_test::open_app_window([&](storage::Storage& storage) {
    if (settings_json == nullptr) return;
    gallery_test::add_profile_with_settings(storage, settings_json);
  });
  if (!opened) return {};
  App& app = opened->app();
  if (shot.screen) app.current = ScreenEntry{*shot.screen, 0, create_screen(*shot.screen, 0, app)};
  if (shot.popup) app.current.screen = std::make_unique<PopupScreen>();
  if (shot.live_input) {
    app.audio_status.restart_requested = false;
    app.audio = live_input();
  }
  if (shot.audio) {
    app.audio_status.restart_requested = false;
    app.audio = std::make_unique<testing::FakeAudioPort>(shot.audio);
  }
  return opened->render(shot.width, shot.height, 4, png);
}

TEST(AppWindow, StartScreensShowTheirHeader) {
  ASSERT_TRUE(gallery_test::has_display());
  tarlumen::testing::LogCapture capture;
  const theme::Palette dark = theme::Palette::for_theme(Theme::Dark);
  const auto profiles = render(nullptr, TARLUMEN_APP_PNG_DIR "/app_profiles.png");
  ASSERT_EQ(profiles.width, 1280);
  EXPECT_EQ(inked(profiles, 0, 0, 10, 10, dark.bg), 0);
  EXPECT_GT(inked(profiles, 300, 60, 980, 110, dark.bg), 200);  // the title over the centred column
  const auto home = render(R"({"lang": "en", "wizard_done": true})", TARLUMEN_APP_PNG_DIR "/app_main_menu.png");
  ASSERT_EQ(home.width, 1280);
  EXPECT_GT(inked(home, 1000, 24, 1256, 68, dark.bg), 50);  // the status chip
  // The sidebar on the left, and the screen's header right of it.
  const auto panel = [&](int x, int y) {
    const std::uint8_t* px = &home.pixels[(static_cast<std::size_t>(y) * home.width + x) * 4];
    return px[0] == dark.panel.r && px[1] == dark.panel.g && px[2] == dark.panel.b;
  };
  EXPECT_TRUE(panel(4, 700));
  EXPECT_FALSE(panel(220, 700));
  EXPECT_GT(inked(home, 208 + 24, 24, 600, 68, dark.bg), 200);
  const auto with_popup =
      render(R"({"lang": "en", "wizard_done": true})", TARLUMEN_APP_PNG_DIR "/app_chip_popup.png", {.popup = true});
  ASSERT_EQ(with_popup.width, 1280);
  EXPECT_GT(inked(with_popup, 900, 80, 1256, 200, dark.bg), 500);  // the popup below the chip
  // The popup's shadow: darker than the background just below the popup's lower edge.
  int shaded = 0;
  for (int y = 120; y < 300; ++y) {
    const std::uint8_t* px = &with_popup.pixels[(static_cast<std::size_t>(y) * with_popup.width + 1090) * 4];
    if (px[0] + 4 < dark.bg.r && px[1] + 4 < dark.bg.g && px[2] + 4 < dark.bg.b) ++shaded;
  }
  EXPECT_GE(shaded, 4) << "the popup shadow";
  const auto with_meter = render(R"({"lang": "en", "wizard_done": true})", TARLUMEN_APP_PNG_DIR "/app_chip_meter.png",
                                 {.popup = true, .live_input = true});
  ASSERT_EQ(with_meter.width, 1280);
  const std::uint8_t* lit = nullptr;
  for (int x = 960; x < 1250 && lit == nullptr; ++x) {
    for (int y = 100; y < 200 && lit == nullptr; ++y) {
      const std::uint8_t* px = &with_meter.pixels[(static_cast<std::size_t>(y) * with_meter.width + x) * 4];
      if (px[0] == dark.accent2.r && px[1] == dark.accent2.g && px[2] == dark.accent2.b) lit = px;
    }
  }
  EXPECT_NE(lit, nullptr) << "lit meter segments in the popup";
  EXPECT_EQ(capture.count("window is closing"), 0u);
}

// The sidebar on the section screens: its panel colour, and the screen's header right of it.
TEST(AppWindow, SectionScreensShowTheSidebar) {
  ASSERT_TRUE(gallery_test::has_display());
  tarlumen::testing::LogCapture capture;
  const theme::Palette dark = theme::Palette::for_theme(Theme::Dark);
  const auto panel_at = [&](const shell::RgbaImage& img, int x, int y) {
    const std::uint8_t* px = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return px[0] == dark.panel.r && px[1] == dark.panel.g && px[2] == dark.panel.b;
  };
  const char* english = R"({"lang": "en", "wizard_done": true})";
  const auto wide = render(english, TARLUMEN_APP_PNG_DIR "/app_library_1280.png", {.screen = ScreenId::Library});
  ASSERT_EQ(wide.width, 1280);
  EXPECT_TRUE(panel_at(wide, 200, 700));
  // At the smallest window with a 1.25 interface scale the width is 768 points: compact.
  const auto narrow = render(R"({"lang": "en", "wizard_done": true, "ui_scale": 1.25})",
                             TARLUMEN_APP_PNG_DIR "/app_library_960_compact.png",
                             {.screen = ScreenId::Library, .width = 960, .height = 540});
  ASSERT_EQ(narrow.width, 960);
  EXPECT_TRUE(panel_at(narrow, 4, 500));
  EXPECT_FALSE(panel_at(narrow, 90, 500));  // 64 points x 1.25 = 80 px
  const auto minimum = render(english, TARLUMEN_APP_PNG_DIR "/app_library_960.png",
                              {.screen = ScreenId::Library, .width = 960, .height = 540});
  ASSERT_EQ(minimum.width, 960);
  EXPECT_TRUE(panel_at(minimum, 200, 500));
  const auto settings = render(english, TARLUMEN_APP_PNG_DIR "/app_settings.png", {.screen = ScreenId::Settings});
  ASSERT_EQ(settings.width, 1280);
  EXPECT_TRUE(panel_at(settings, 4, 700));
  const auto layouts = capture.with_message("sidebar layout changed");
  ASSERT_EQ(layouts.size(), 4u);
  EXPECT_EQ(layouts[0].field("collapsed"), "false");
  EXPECT_EQ(layouts[1].field("collapsed"), "true");
  EXPECT_EQ(layouts[2].field("collapsed"), "false");
}

TEST(AppWindow, IconIsTheFiveBarMark) {
  const shell::RgbaImage icon = shell::window_icon();
  ASSERT_EQ(icon.width, shell::kWindowIconSize);
  ASSERT_EQ(icon.height, shell::kWindowIconSize);
  const theme::Palette dark = theme::Palette::for_theme(Theme::Dark);
  const auto at = [&](int x, int y) { return &icon.pixels[(static_cast<std::size_t>(y) * icon.width + x) * 4]; };
  EXPECT_EQ(at(0, 0)[3], 0);                      // transparent corner
  EXPECT_EQ(at(128, 128)[0], dark.accent.r);      // the middle bar
  EXPECT_EQ(at(128, 30)[0], dark.bg.r);           // the tile above the shortest bars
  EXPECT_EQ(at(128 - 56, 128)[0], dark.bg.r);     // a gap between bars
  shell::write_png(TARLUMEN_APP_PNG_DIR "/app_icon.png", icon);
}

// Ten seconds of singing at 100 frames a second: a glide, a held note, a jump of seven
// semitones, a gap, and a note held a little sharp to the end.
std::vector<pitch::PitchFrame> sung_trace() {
  std::vector<pitch::PitchFrame> frames;
  for (int i = 0; i < 1000; ++i) {
    const double t = 100.0 + i * 0.01;
    const double s = i * 0.01;
    float midi = 0.0F;
    if (s < 2.0) {
      midi = static_cast<float>(52.0 + 2.5 * s);
    } else if (s < 4.0) {
      midi = 57.0F + 0.15F * std::sin(static_cast<float>(s) * 30.0F);
    } else if (s < 5.5) {
      midi = 64.0F + 0.1F * std::sin(static_cast<float>(s) * 34.0F);
    } else if (s < 6.5) {
      frames.push_back({std::nullopt, t, 0.1F, -55.0F});
      continue;
    } else {
      midi = 62.12F + 0.05F * std::sin(static_cast<float>(s) * 31.0F);
    }
    frames.push_back({440.0F * std::exp2((midi - 69.0F) / 12.0F), t, 0.9F, -18.0F});
  }
  return frames;
}

// The tuner with a trace and without a microphone, in every theme and language, at the
// default and the smallest window; waiting for a voice at the default size.
TEST(AppWindow, TunerPictures) {
  ASSERT_TRUE(gallery_test::has_display());
  const char* themes[] = {"dark", "light", "high_contrast"};
  const Theme theme_ids[] = {Theme::Dark, Theme::Light, Theme::HighContrast};
  const std::pair<int, int> sizes[] = {{1280, 720}, {960, 540}};
  for (std::size_t k = 0; k < 3; ++k) {
    for (const char* lang : {"en", "ru"}) {
      for (const auto& [w, h] : sizes) {
        const std::string json =
            std::string(R"({"wizard_done": true, "lang": ")") + lang + R"(", "theme": ")" + themes[k] + "\"}";
        const std::string tag = std::string(themes[k]) + "_" + lang + "_" + std::to_string(w);
        const theme::Palette p = theme::Palette::for_theme(theme_ids[k]);
        SCOPED_TRACE(tag);

        auto live = std::make_shared<testing::FakeAudioState>();
        live->frames = sung_trace();
        live->level = {0.3F, -18.0F};
        const auto traced = render(json.c_str(), TARLUMEN_APP_PNG_DIR "/tuner_" + tag + ".png",
                                   {.screen = ScreenId::Tuner, .width = w, .height = h, .audio = live});
        ASSERT_EQ(traced.width, w);
        // The trace is drawn in the secondary accent inside the card.
        EXPECT_GT(inked(traced, w / 3, h / 2, w - 60, h - 40, p.card), 300);

        if (w == 1280) {
          // A microphone but no voice yet: the dash, "Sing a note", an empty lane.
          auto quiet = std::make_shared<testing::FakeAudioState>();
          quiet->level = {0.001F, -60.0F};
          const auto waiting = render(json.c_str(), TARLUMEN_APP_PNG_DIR "/tuner_waiting_" + tag + ".png",
                                      {.screen = ScreenId::Tuner, .width = w, .height = h, .audio = quiet});
          ASSERT_EQ(waiting.width, w);
        }

        auto none = std::make_shared<testing::FakeAudioState>();
        none->analysis_running = false;
        const auto notice = render(json.c_str(), TARLUMEN_APP_PNG_DIR "/tuner_no_mic_" + tag + ".png",
                                   {.screen = ScreenId::Tuner, .width = w, .height = h, .audio = none});
        ASSERT_EQ(notice.width, w);
      }
    }
  }
}

}  // namespace
}  // namespace tarlumen::app
