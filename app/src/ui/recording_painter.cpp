// Shapes as data.
#include "ui/recording_painter.hpp"

#include <algorithm>
#include <cmath>

#include "tarlumen/core/text.hpp"

namespace tarlumen::app::ui {

// The reference is good only until the next add, since emplace_back may move the shapes.
Shape& RecordingPainter::add(ShapeKind kind) {
  Shape& s = shapes.emplace_back();
  s.kind = kind;
  // back() needs a non-empty stack: the constructor puts in one rectangle and pop_clip never
  // removes the last. The clip is copied, so later pushes and pops leave recorded shapes alone.
  s.clip = clips_.back();
  return s;
}

void RecordingPainter::rect_filled(Rect rect, float radius, Colour fill, std::uint8_t rounded) {
  Shape& s = add(ShapeKind::RectFilled);
  s.rect = rect;
  s.radius = radius;
  // The opacity is applied while recording, so the shape holds the faded colour and a later
  // set_opacity does not change it.
  s.colour = faded(fill);
  s.rounded = rounded;
}

void RecordingPainter::rect_stroke(Rect rect, float radius, Stroke stroke, StrokeKind kind, std::uint8_t rounded) {
  Shape& s = add(ShapeKind::RectStroke);
  s.rect = rect;
  s.radius = radius;
  s.stroke = {stroke.width, faded(stroke.colour)};
  s.stroke_kind = kind;
  s.rounded = rounded;
}

void RecordingPainter::circle_filled(Vec2 centre, float radius, Colour fill) {
  Shape& s = add(ShapeKind::CircleFilled);
  s.centre = centre;
  s.radius = radius;
  s.colour = faded(fill);
}

void RecordingPainter::circle_stroke(Vec2 centre, float radius, Stroke stroke, StrokeKind kind) {
  Shape& s = add(ShapeKind::CircleStroke);
  s.centre = centre;
  s.radius = radius;
  s.stroke = {stroke.width, faded(stroke.colour)};
  s.stroke_kind = kind;
}

void RecordingPainter::polyline(std::span<const Vec2> points, Stroke stroke, bool closed) {
  Shape& s = add(ShapeKind::Polyline);
  s.points.assign(points.begin(), points.end());
  s.stroke = {stroke.width, faded(stroke.colour)};
  s.closed = closed;
}

void RecordingPainter::convex_filled(std::span<const Vec2> points, Colour fill) {
  Shape& s = add(ShapeKind::ConvexFilled);
  s.points.assign(points.begin(), points.end());
  s.colour = faded(fill);
}

void RecordingPainter::text(Vec2 pos, Family family, float size, Colour colour, std::string_view text,
                            float wrap_width) {
  // The wrap width is not stored; it shows only in the bounds measured here.
  const Vec2 extent = text_size(family, size, text, wrap_width);
  Shape& s = add(ShapeKind::Text);
  s.rect = Rect::from_min_size(pos, extent);
  s.colour = faded(colour);
  s.text = std::string(text);
  s.family = family;
  s.size = size;
}

Vec2 RecordingPainter::text_size(Family family, float size, std::string_view text, float wrap_width) {
  const float advance = size / 2.0F;
  const auto count = static_cast<float>(text::code_point_count(text));
  const float row = row_height(family, size);
  // Text that fits stays on one row, and empty text is 0 wide but still one row high. A size of 0
  // also ends here when wrapping, before the division by advance.
  if (wrap_width <= 0.0F || count * advance <= wrap_width) return {count * advance, row};
  // At size 10 a code point is 5 wide and a row 12 high. Wrapping 14 of them at 32 gives
  // floor(6.4) = 6 per row and 3 rows, so 30 by 36. A width too narrow for one code point still
  // takes one per row, which keeps the next division off zero.
  const float per_row = std::max(1.0F, std::floor(wrap_width / advance));
  const float rows = std::ceil(count / per_row);
  return {per_row * advance, rows * row};
}

float RecordingPainter::row_height(Family, float size) { return size * 1.2F; }

void RecordingPainter::image(TextureId texture, Rect rect, Rect uv, Colour tint) {
  Shape& s = add(ShapeKind::Image);
  s.texture = texture;
  s.rect = rect;
  // The two points of an image are the corners of its texture area, not positions on screen.
  s.points = {uv.min, uv.max};
  s.colour = faded(tint);
}

void RecordingPainter::image_rounded(TextureId texture, Rect rect, Rect uv, Colour tint, float radius,
                                     std::uint8_t rounded) {
  // Recorded as a plain Image, so of_kind finds both sorts together. image() has just added the
  // last shape, which makes back() the right one to complete.
  image(texture, rect, uv, tint);
  shapes.back().radius = radius;
  shapes.back().rounded = rounded;
}

void RecordingPainter::push_clip(Rect rect) {
  const Rect& c = clips_.back();
  // Intersects with the current clip, so a nested clip can only narrow it: 0..100 and then 50..200
  // leaves 50..100. Ranges that do not meet give a minimum above the maximum.
  clips_.push_back({{std::max(c.min.x, rect.min.x), std::max(c.min.y, rect.min.y)},
                    {std::min(c.max.x, rect.max.x), std::min(c.max.y, rect.max.y)}});
}

void RecordingPainter::pop_clip() {
  // The rectangle from the constructor stays, so an extra pop has no effect.
  if (clips_.size() > 1) clips_.pop_back();
}

std::vector<Shape> RecordingPainter::of_kind(ShapeKind kind) const {
  // Returns copies, which remain valid while more shapes are recorded.
  std::vector<Shape> out;
  std::copy_if(shapes.begin(), shapes.end(), std::back_inserter(out), [kind](const Shape& s) { return s.kind == kind; });
  return out;
}

}  // namespace tarlumen::app::ui
