// The App on a real (hidden) window: frames drawn offscreen show the start screen's header on
// the theme's background, and the pictures are saved for a look.
#include <cstdlib>
#include <iostream>

#include <gtest/gtest.h>

#include <imgui.h>

#include "app_window.hpp"
#include "screens/placeholder_draw.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/temp_dir.hpp"
#include "theme/palette.hpp"
#include "window_icon.hpp"

namespace tarlumen::app {
namespace {

int inked(const shell::RgbaImage& img, int x0, int y0, int x1, int y1, theme::Colour bg) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* p = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
      if (std::abs(p[0] - bg.r) + std::abs(p[1] - bg.g) + std::abs(p[2] - bg.b) > 60) ++n;
    }
  }
  return n;
}

// The home placeholder with the chip's popup opened, to look at the popup.
class PopupScreen final : public Screen {
 public:
  Navigation ui(ScreenRegion& region, App& app) override {
    if (region.ui == nullptr) return {};
    ImGui::OpenPopup("audio-status-popup");
    return screens::draw_placeholder(*region.ui, app, ScreenId::MainMenu);
  }
  void on_enter(App&) override {}
};

shell::RgbaImage render(const char* settings_json, const std::string& png, bool popup = false) {
  tarlumen::testing::TempDir dir;
  auto storage = storage::Storage::open(dir.path() / "tarlumen.db");
  EXPECT_TRUE(storage.has_value());
  if (settings_json != nullptr) {
    auto profile = storage->create_profile("Anna", 1);
    EXPECT_TRUE(storage->set_profile_settings(profile->id, settings_json).has_value());
    EXPECT_TRUE(storage->set_app_state("active_profile_id", std::to_string(profile->id)).has_value());
  }
  shell::WindowOptions options;
  options.visible = false;
  auto opened = shell::Shell::open(options);
  EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error().message());
  if (!opened) return {};
  shell::Shell& window = **opened;
  ExitCodeCell cell;
  AppFrameHandler handler(create_app(window,
                                     StartupState{paths::DataPaths{dir.path(), dir.path() / "tarlumen.db",
                                                                   dir.path() / "songs", dir.path() / "logs"},
                                                  std::move(*storage), std::chrono::steady_clock::now(), RunOptions{},
                                                  std::nullopt, cell}));
  if (popup) handler.app().current.screen = std::make_unique<PopupScreen>();
  auto image = window.render_offscreen(handler, 1280, 720, 4);
  EXPECT_TRUE(image.has_value());
  if (!image) return {};
  EXPECT_TRUE(shell::write_png(png, *image));
  std::cout << "written " << png << "\n";
  return std::move(*image);
}

TEST(AppWindow, StartScreensShowTheirHeader) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server";
  tarlumen::testing::LogCapture capture;
  const theme::Palette dark = theme::Palette::for_theme(Theme::Dark);
  const auto profiles = render(nullptr, TARLUMEN_APP_PNG_DIR "/app_profiles.png");
  ASSERT_EQ(profiles.width, 1280);
  EXPECT_EQ(inked(profiles, 0, 0, 10, 10, dark.bg), 0);
  EXPECT_GT(inked(profiles, 24, 24, 400, 68, dark.bg), 200);  // the title
  const auto home = render(R"({"lang": "en", "wizard_done": true})", TARLUMEN_APP_PNG_DIR "/app_main_menu.png");
  ASSERT_EQ(home.width, 1280);
  EXPECT_GT(inked(home, 1000, 24, 1256, 68, dark.bg), 50);  // the status chip
  const auto with_popup =
      render(R"({"lang": "en", "wizard_done": true})", TARLUMEN_APP_PNG_DIR "/app_chip_popup.png", true);
  ASSERT_EQ(with_popup.width, 1280);
  EXPECT_GT(inked(with_popup, 900, 80, 1256, 200, dark.bg), 500);  // the popup below the chip
  EXPECT_EQ(capture.count("window is closing"), 0u);
}

TEST(AppWindow, IconIsTheFiveBarMark) {
  const shell::RgbaImage icon = window_icon();
  ASSERT_EQ(icon.width, kWindowIconSize);
  ASSERT_EQ(icon.height, kWindowIconSize);
  const theme::Palette dark = theme::Palette::for_theme(Theme::Dark);
  const auto at = [&](int x, int y) { return &icon.pixels[(static_cast<std::size_t>(y) * icon.width + x) * 4]; };
  EXPECT_EQ(at(0, 0)[3], 0);                      // transparent corner
  EXPECT_EQ(at(128, 128)[0], dark.accent.r);      // the middle bar
  EXPECT_EQ(at(128, 30)[0], dark.bg.r);           // the tile above the shortest bars
  EXPECT_EQ(at(128 - 56, 128)[0], dark.bg.r);     // a gap between bars
  shell::write_png(TARLUMEN_APP_PNG_DIR "/app_icon.png", icon);
}

}  // namespace
}  // namespace tarlumen::app
