// Rasterises the icon with 4 x 4 supersampling: a rounded tile, then the five bars (each bar
// i of the mark spans x from 2i·d to (2i + 1)·d with d = width / 9, centred vertically).
#include "shell/window_icon.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "tarlumen/core/numeric.hpp"
#include "theme/palette.hpp"

namespace tarlumen::app::shell {
namespace {

struct RoundRect {
  float x0, y0, x1, y1, r;
  bool contains(float x, float y) const {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    const float cx = std::clamp(x, x0 + r, x1 - r);
    const float cy = std::clamp(y, y0 + r, y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
  }
};

}  // namespace

shell::RgbaImage window_icon() {
  constexpr int n = kWindowIconSize;
  const theme::Palette palette = theme::Palette::for_theme(Theme::Dark);
  const RoundRect tile{8.0F, 8.0F, n - 8.0F, n - 8.0F, 48.0F};
  // The mark inside a 168-px square in the middle of the tile.
  constexpr float side = 168.0F, left = (n - side) / 2.0F, cy = n / 2.0F;
  const float d = side / 9.0F;
  constexpr std::array<float, 5> heights = {0.42F, 0.78F, 1.0F, 0.62F, 0.36F};
  std::array<RoundRect, 5> bars{};
  for (int i = 0; i < 5; ++i) {
    const float h = std::max(heights[i] * side, d);
    bars[i] = {left + 2 * i * d, cy - h / 2, left + (2 * i + 1) * d, cy + h / 2, std::round(d / 2)};
  }
  shell::RgbaImage image{n, n, std::vector<std::uint8_t>(static_cast<std::size_t>(n) * n * 4, 0)};
  constexpr int ss = 4;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      int tile_hits = 0, bar_hits = 0;
      for (int sy = 0; sy < ss; ++sy) {
        for (int sx = 0; sx < ss; ++sx) {
          const float px = x + (sx + 0.5F) / ss, py = y + (sy + 0.5F) / ss;
          if (!tile.contains(px, py)) continue;
          ++tile_hits;
          if (std::any_of(bars.begin(), bars.end(), [&](const RoundRect& b) { return b.contains(px, py); })) ++bar_hits;
        }
      }
      if (tile_hits == 0) continue;
      // Colour: the bars' share of the covered samples; alpha: the tile's coverage.
      const float t = static_cast<float>(bar_hits) / static_cast<float>(tile_hits);
      const auto mix = [t](std::uint8_t a, std::uint8_t b) {
        return sat_round<std::uint8_t>(a + (b - a) * t);
      };
      std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * n + x) * 4];
      p[0] = mix(palette.bg.r, palette.accent.r);
      p[1] = mix(palette.bg.g, palette.accent.g);
      p[2] = mix(palette.bg.b, palette.accent.b);
      p[3] = sat_round<std::uint8_t>(255.0F * tile_hits / (ss * ss));
    }
  }
  return image;
}

}  // namespace tarlumen::app::shell
