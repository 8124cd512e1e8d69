// Points and rectangles of the painting and layout layer, in logical px (before the zoom).
#pragma once

#include <algorithm>

namespace tarlumen::app::ui {

// Plain value types for positions and boxes: each operation returns a new value, and Rect builds
// several of its results from Vec2's operators. Nothing orders the corners, so a max below its min
// simply gives a negative width or height.
struct Vec2 {
  float x = 0.0F;
  float y = 0.0F;
  constexpr bool operator==(const Vec2&) const = default;
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float f) const { return {x * f, y * f}; }
};

struct Rect {
  Vec2 min;
  Vec2 max;
  constexpr bool operator==(const Rect&) const = default;

  static constexpr Rect from_min_size(Vec2 min, Vec2 size) { return {min, min + size}; }
  constexpr float width() const { return max.x - min.x; }
  constexpr float height() const { return max.y - min.y; }
  constexpr Vec2 size() const { return {width(), height()}; }
  constexpr Vec2 center() const { return {(min.x + max.x) / 2.0F, (min.y + max.y) / 2.0F}; }
  constexpr Rect expand(float d) const { return {{min.x - d, min.y - d}, {max.x + d, max.y + d}}; }
  // Shrinking past half a side crosses the corners: a 10 wide rect shrunk by 6 has width -2 and
  // contains no point.
  constexpr Rect shrink(float d) const { return expand(-d); }
  constexpr Rect translate(Vec2 d) const { return {min + d, max + d}; }
  // Half-open: of two rects meeting at x = 10, only the right one contains that x.
  constexpr bool contains(Vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
  constexpr Rect union_with(const Rect& o) const {
    return {{std::min(min.x, o.min.x), std::min(min.y, o.min.y)}, {std::max(max.x, o.max.x), std::max(max.y, o.max.y)}};
  }
};

}  // namespace tarlumen::app::ui
