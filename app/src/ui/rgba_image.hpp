// A picture in memory: RGBA bytes, rows top to bottom. Shared by the window (captures, icons,
// textures) and the App (the screenshot picture), so it has no toolkit dependencies.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tarlumen::app::ui {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // rows top to bottom, 4 bytes per pixel, straight alpha
};

// Called once with a drawn frame's pixels, on the main thread, after rendering and before the swap.
using PictureCallback = std::function<void(RgbaImage)>;

}  // namespace tarlumen::app::ui
