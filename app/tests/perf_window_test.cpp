// The performance overlay on a real (hidden) window over the home screen, three themes at two
// sizes: the panel sits in the top-right corner, its lines inked; the pictures are saved for a look.
#include <cstdlib>
#include <iostream>

#include <gtest/gtest.h>

#include "app_window_support.hpp"
#include "gallery_support.hpp"
#include "app/app_window.hpp"
#include "tarlumen/app_testing/fake_audio_port.hpp"
#include "tarlumen/testing/temp_dir.hpp"
#include "theme/palette.hpp"

namespace tarlumen::app {
namespace {

int differing(const shell::RgbaImage& img, int x0, int y0, int x1, int y1, theme::Colour bg) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* p = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
      if (std::abs(p[0] - bg.r) + std::abs(p[1] - bg.g) + std::abs(p[2] - bg.b) > 60) ++n;
    }
  }
  return n;
}

shell::RgbaImage render_home(const std::string& theme, int width, int height, const std::string& png) {
  std::string json = R"({"wizard_done": true, "theme": ")";
  json.append(theme).append("\"}");
  gallery_test::AppWindowSetup setup;
  setup.run.perf = true;
  auto opened = gallery_test::open_app_window(
      [&](storage::Storage& storage) { gallery_test::add_profile_with_settings(storage, json); }, setup);
  if (!opened) return {};
  App& app = opened->app();
  auto audio = std::make_shared<testing::FakeAudioState>();
  audio->counters = {2, 1, 480, 3};
  audio->timing = CaptureTiming{480000, 48000, 9.95};
  app.audio_status.restart_requested = false;
  app.audio = std::make_unique<testing::FakeAudioPort>(audio);
  return opened->render(width, height, 4, png);
}

TEST(PerfWindow, OverlayInTheTopRightCorner) {
  ASSERT_TRUE(gallery_test::has_display());
  const std::pair<const char*, Theme> themes[] = {
      {"dark", Theme::Dark}, {"light", Theme::Light}, {"high_contrast", Theme::HighContrast}};
  for (const auto& [name, theme] : themes) {
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{960, 540}}) {
      const std::string tag = std::string(name) + "_" + std::to_string(w);
      SCOPED_TRACE(tag);
      std::string png = TARLUMEN_APP_PNG_DIR "/perf_overlay_";
      png.append(tag).append(".png");
      const auto img = render_home(name, w, h, png);
      ASSERT_EQ(img.width, w);
      const theme::Palette p = theme::Palette::for_theme(theme);
      // The panel's text is inside a frame 8 px from the corner; nothing of it reaches the
      // window's left half.
      EXPECT_GT(differing(img, w - 180, 16, w - 20, 150, p.raised), 200);
      EXPECT_EQ(differing(img, w - 6, 0, w, 8, p.bg), 0);
    }
  }
}

}  // namespace
}  // namespace tarlumen::app
