// A painter that keeps every shape as data, for tests of widgets and painted graphics.
// Text is measured with a fixed model: each code point is half the size wide, a row is
// 1.2 times the size high, and wrapping breaks at any code point.
#pragma once

#include <string>
#include <vector>

#include "ui/painter.hpp"

namespace tarlumen::app::ui {

enum class ShapeKind : std::uint8_t { RectFilled, RectStroke, CircleFilled, CircleStroke, Polyline, ConvexFilled, Text, Image };

struct Shape {
  ShapeKind kind = ShapeKind::RectFilled;
  Rect rect;               // rectangles, images, text bounds
  Vec2 centre;             // circles
  float radius = 0.0F;     // corner or circle radius
  std::uint8_t rounded = corners::kAll;
  Colour colour;           // fill, text colour or image tint
  Stroke stroke;
  StrokeKind stroke_kind = StrokeKind::Middle;
  std::vector<Vec2> points;
  bool closed = false;
  std::string text;
  Family family = Family::Regular;
  float size = 0.0F;
  TextureId texture = 0;
  Rect clip;               // clip rectangle in force when drawn
};

class RecordingPainter final : public Painter {
 public:
  explicit RecordingPainter(Rect clip = {{-1e9F, -1e9F}, {1e9F, 1e9F}}) : clips_{clip} {}

  std::vector<Shape> shapes;

  void rect_filled(Rect rect, float radius, Colour fill, std::uint8_t rounded = corners::kAll) override;
  void rect_stroke(Rect rect, float radius, Stroke stroke, StrokeKind kind,
                   std::uint8_t rounded = corners::kAll) override;
  void circle_filled(Vec2 centre, float radius, Colour fill) override;
  void circle_stroke(Vec2 centre, float radius, Stroke stroke, StrokeKind kind = StrokeKind::Middle) override;
  void polyline(std::span<const Vec2> points, Stroke stroke, bool closed = false) override;
  void convex_filled(std::span<const Vec2> points, Colour fill) override;
  using Painter::row_height;
  using Painter::text;
  using Painter::text_size;
  void text(Vec2 pos, Family family, float size, Colour colour, std::string_view text,
            float wrap_width = 0.0F) override;
  Vec2 text_size(Family family, float size, std::string_view text,
            float wrap_width = 0.0F) override;
  float row_height(Family family, float size) override;
  void image(TextureId texture, Rect rect, Rect uv, Colour tint) override;
  void image_rounded(TextureId texture, Rect rect, Rect uv, Colour tint, float radius,
                     std::uint8_t rounded = corners::kAll) override;
  void push_clip(Rect rect) override;
  void pop_clip() override;

  // The shapes of one kind, in drawing order.
  std::vector<Shape> of_kind(ShapeKind kind) const;

 private:
  Shape& add(ShapeKind kind);
  std::vector<Rect> clips_;
};

}  // namespace tarlumen::app::ui
