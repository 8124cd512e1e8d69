// Covers through the real cache on a real window (Xvfb in CI): PNG, JPEG and BMP covers and a
// broken file, drawn as 48-px and 128-px tiles while the cache is pumped each frame, until
// every cover is loaded or failed. The picture goes to the build folder for review; probes
// check each tile's centre against its image, and that the broken one shows its placeholder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "app/app_window.hpp"
#include "cover_images.hpp"
#include "gallery_support.hpp"
#include "kit/paint/cover_tile.hpp"
#include "library/covers.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/temp_dir.hpp"
#include "tarlumen/testing/wait.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app {
namespace {

using cover_test::Rgba;
using gallery_test::expect_colour;
using gallery_test::pixel;

constexpr int kWidth = 720;
constexpr int kHeight = 300;

struct Song {
  std::int64_t id;
  std::string path;
  theme::Colour centre;  // the image's colour at its centre
};

struct CoverSheet final : shell::FrameHandler {
  library::CoverCache* covers = nullptr;
  workers::TaskPool* pool = nullptr;
  std::vector<Song> songs;

  static ui::Rect tile(std::size_t column, bool large) {
    const float x = 40.0F + static_cast<float>(column) * 170.0F;
    return large ? ui::Rect::from_min_size({x, 120.0F}, {128.0F, 128.0F})
                 : ui::Rect::from_min_size({x + 40.0F, 40.0F}, {48.0F, 48.0F});
  }

  void ui(shell::Frame& frame) override {
    covers->pump(*pool);
    const theme::Palette p = theme::Palette::for_theme(Theme::Dark);
    ui::apply_theme(frame.context, Theme::Dark);
    ui::panel(frame.context, "covers", ui::Rect::from_min_size({0, 0}, {kWidth, kHeight}), p.bg, 0.0F,
              ui::Layout::top_down(), [&](ui::Ui& ui) {
                for (std::size_t i = 0; i < songs.size(); ++i) {
                  kit::cover_tile(ui, tile(i, false), 8, covers, songs[i].id, songs[i].path, p);
                  kit::cover_tile(ui, tile(i, true), 12, covers, songs[i].id, songs[i].path, p);
                }
              });
  }
};

TEST(CoversWindow, EachTileShowsItsCoverOrItsPlaceholder) {
  auto shell = gallery_test::open_hidden_shell();
  ASSERT_TRUE(shell);
  tarlumen::testing::TempDir dir;
  tarlumen::testing::LogCapture logs;

  // Wide PNG: black sides that the crop removes, a red square with a white disc in its corner.
  const auto wide = cover_test::picture(400, 200, [](int x, int y) {
    if (x < 100 || x >= 300) return Rgba{0, 0, 0, 255};
    const int dx = x - 150, dy = y - 50;
    return dx * dx + dy * dy < 900 ? Rgba{255, 255, 255, 255} : Rgba{220, 40, 40, 255};
  });
  // Tall JPEG: black top and bottom, a green middle with a light band near its top.
  const auto tall = cover_test::picture(200, 400, [](int, int y) {
    if (y < 100 || y >= 300) return Rgba{0, 0, 0, 255};
    return y < 140 ? Rgba{200, 240, 200, 255} : Rgba{40, 180, 80, 255};
  });
  // Small BMP, enlarged: blue with a yellow ring.
  const auto small = cover_test::picture(150, 150, [](int x, int y) {
    const int dx = x - 75, dy = y - 75;
    const int d2 = dx * dx + dy * dy;
    return d2 > 900 && d2 < 2500 ? Rgba{250, 210, 40, 255} : Rgba{40, 80, 220, 255};
  });
  CoverSheet sheet;
  sheet.songs = {
      {11, dir.write("wide.png", cover_test::png(wide)).string(), {220, 40, 40, 255}},
      {12, dir.write("tall.jpg", cover_test::jpeg(tall)).string(), {40, 180, 80, 255}},
      {13, dir.write("small.bmp", cover_test::bmp(small)).string(), {40, 80, 220, 255}},
      {14, dir.write("cover.jpg", "not a picture at all").string(), {}},
  };
  auto host = std::make_shared<ShellHost>(*shell);
  library::CoverCache covers(library::CoverLimits{}, host);
  auto pool = workers::TaskPool::start(2, shell->repaint());
  sheet.covers = &covers;
  sheet.pool = &pool;

  const auto settled = [&] {
    for (const Song& s : sheet.songs) {
      const auto st = covers.state(s.id);
      if (st != library::CoverState::Loaded && st != library::CoverState::Failed) return false;
    }
    return true;
  };
  bool drawn = true;
  ASSERT_TRUE(tarlumen::testing::wait_until("the covers to load", [&] { return !drawn || settled(); }, [&] {
    drawn = shell->render_offscreen(sheet, kWidth, kHeight, 1).has_value();
  }));
  ASSERT_TRUE(drawn);
  auto image = shell->render_offscreen(sheet, kWidth, kHeight, 2);
  ASSERT_TRUE(image.has_value()) << image.error().message();
  const std::string path = std::string(TARLUMEN_APP_PNG_DIR) + "/covers_window.png";
  EXPECT_TRUE(shell::write_png(path, *image)) << path;
  std::cout << "written " << path << "\n";

  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(covers.state(sheet.songs[i].id), library::CoverState::Loaded) << sheet.songs[i].path;
    for (const bool large : {false, true}) {
      expect_colour(*image, CoverSheet::tile(i, large).center(), sheet.songs[i].centre, 8, sheet.songs[i].path.c_str());
    }
  }
  EXPECT_EQ(covers.state(14), library::CoverState::Failed);
  EXPECT_EQ(logs.once("cover is not usable").field("reason"), "format is not supported");
  // The placeholder's background is one of three theme roles; none of the covers' colours.
  const theme::Palette p = theme::Palette::for_theme(Theme::Dark);
  const theme::Colour backgrounds[] = {p.raised, p.accent2_soft, p.accent_soft};
  const theme::Colour background = backgrounds[kit::PlaceholderStyle::for_song(14).background];
  const ui::Rect broken = CoverSheet::tile(3, true);
  expect_colour(*image, {broken.min.x + 6.0F, broken.max.y - 6.0F}, background, 2, "placeholder background");
  // The wide cover's crop: the red square fills the tile to its edges, no black side shows.
  const ui::Rect red = CoverSheet::tile(0, true);
  expect_colour(*image, {red.max.x - 6.0F, red.center().y}, {220, 40, 40, 255}, 8, "right edge of the crop");
  const ui::Rect green = CoverSheet::tile(1, true);
  expect_colour(*image, {green.center().x, green.max.y - 6.0F}, {40, 180, 80, 255}, 8, "bottom edge of the crop");
}

}  // namespace
}  // namespace tarlumen::app
