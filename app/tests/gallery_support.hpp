// Shared by the offscreen gallery tests: a hidden window ready to draw in, and colour probes
// of the pictures it renders.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <memory>
#include <string_view>

#include "shell/shell.hpp"
#include "tarlumen/app_testing/layout_check.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "ui/geometry.hpp"
#include "ui/theme.hpp"

namespace tarlumen::app::gallery_test {

// A display to open windows on; without one the test fails (a window test that skips would
// pass without looking).
inline bool has_display() {
  if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) return true;
  ADD_FAILURE() << "no display: this test needs an X server (scripts/test starts Xvfb and exports DISPLAY)";
  return false;
}

// A hidden window with our fonts and toolkit style installed. Without a display (or when the
// window cannot open) the test fails and none is returned.
inline std::unique_ptr<shell::Shell> open_hidden_shell() {
  if (!has_display()) return nullptr;
  shell::WindowOptions options;
  options.visible = false;
  auto opened = shell::Shell::open(options);
  if (!opened) {
    ADD_FAILURE() << opened.error().message();
    return nullptr;
  }
  ui::install_fonts((*opened)->context());
  ui::configure_toolkit((*opened)->context());
  return std::move(*opened);
}

// The sizes every screen is pictured at: the default window, the minimum one, the minimum at UI
// scales 1.25 and 2, and a tall narrow one.
struct PictureSize {
  int width;
  int height;
  float ui_scale;
  const char* name;
};
inline constexpr PictureSize kPictureSizes[] = {
    {1280, 720, 1.0F, "1280"}, {960, 540, 1.0F, "960"}, {960, 540, 1.25F, "960_x1.25"},
    {960, 540, 2.0F, "960_x2"}, {720, 1100, 1.0F, "720_tall"}};

// `"ui_scale": s` for a settings JSON.
inline std::string ui_scale_json(float scale) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "\"ui_scale\": %.2f", static_cast<double>(scale));
  return buf;
}

struct Rgb {
  int r, g, b;
};

// Every picture a window test takes has its layout checked: each fault of the last frame (cut
// text, a control out of its card, texts over each other) fails the test, named by `picture`
// (its file name tells screen, state, theme, language and size) and the window size.
inline void expect_whole_layout(const ui::LayoutRecord& record, std::string_view picture, int width, int height) {
  const auto faults = ui::layout_faults(record);
  for (const std::string& fault : faults) {
    ADD_FAILURE() << "layout of " << picture << " at " << width << "x" << height << " scale " << record.zoom << ": "
                  << fault;
  }
  std::cout << "layout checked " << picture << ": " << record.texts.size() << " texts, " << record.controls.size()
            << " controls, " << faults.size() << " faults\n";
}

// Shell::render_offscreen with the last frame's layout recorded and checked; the record is
// copied to `keep` when given, for checks of the test's own.
inline std::expected<shell::RgbaImage, shell::ShellError> render_checked(shell::Shell& window,
                                                                         shell::FrameHandler& handler, int width,
                                                                         int height, int frames,
                                                                         std::string_view picture,
                                                                         ui::LayoutRecord* keep = nullptr) {
  if (frames > 1) {
    auto warm = window.render_offscreen(handler, width, height, frames - 1);
    if (!warm) return warm;
  }
  ui::LayoutRecord record;
  std::expected<shell::RgbaImage, shell::ShellError> image;
  {
    const ui::LayoutProbe probe(record);
    image = window.render_offscreen(handler, width, height, 1);
  }
  if (image) expect_whole_layout(record, picture, width, height);
  if (keep != nullptr) *keep = record;
  return image;
}

// Renders `frames` frames offscreen (the last one checked) and writes it to `png` for a look;
// empty when the frame could not be rendered or written.
inline shell::RgbaImage render_png(shell::Shell& window, shell::FrameHandler& handler, int width, int height,
                                   int frames, const std::string& png) {
  auto image = render_checked(window, handler, width, height, frames, std::filesystem::path(png).filename().string());
  EXPECT_TRUE(image.has_value());
  if (!image) return {};
  EXPECT_TRUE(shell::write_png(png, *image));
  std::cout << "written " << png << "\n";
  return std::move(*image);
}

// Pixels in the box [x0, x1) x [y0, y1) that differ from `bg` by more than 60 over the channels.
inline int inked(const shell::RgbaImage& img, int x0, int y0, int x1, int y1, theme::Colour bg) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* p = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
      if (std::abs(p[0] - bg.r) + std::abs(p[1] - bg.g) + std::abs(p[2] - bg.b) > 60) ++n;
    }
  }
  return n;
}

inline Rgb pixel(const shell::RgbaImage& img, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(x)) * 4U;
  return {img.pixels[at], img.pixels[at + 1], img.pixels[at + 2]};
}

// Each channel of the pixel lies within `tolerance` of `want`.
inline void expect_colour(const shell::RgbaImage& img, int x, int y, theme::Colour want, int tolerance,
                          const char* what) {
  const Rgb got = pixel(img, x, y);
  EXPECT_LE(std::abs(got.r - want.r), tolerance) << what << " at " << x << "," << y;
  EXPECT_LE(std::abs(got.g - want.g), tolerance) << what << " at " << x << "," << y;
  EXPECT_LE(std::abs(got.b - want.b), tolerance) << what << " at " << x << "," << y;
}
inline void expect_colour(const shell::RgbaImage& img, ui::Vec2 at, theme::Colour want, int tolerance, const char* what) {
  expect_colour(img, static_cast<int>(at.x), static_cast<int>(at.y), want, tolerance, what);
}

}  // namespace tarlumen::app::gallery_test
