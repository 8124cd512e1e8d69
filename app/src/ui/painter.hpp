// The drawing interface every widget and painted graphic uses: shapes in logical px with
// premultiplied colours. The toolkit painter draws them; the recording painter keeps them as data.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "tarlumen/core/texture_id.hpp"
#include "theme/style.hpp"
#include "ui/colour.hpp"
#include "ui/geometry.hpp"

namespace tarlumen::app::ui {

using theme::Family;
using theme::Font;
using theme::Stroke;
using theme::TextRole;

// Where a stroke of width w lies relative to a shape's edge.
enum class StrokeKind : std::uint8_t { Middle, Inside, Outside };

// Rounded corners to draw, as flags.
namespace corners {
inline constexpr std::uint8_t kTopLeft = 1;
inline constexpr std::uint8_t kTopRight = 2;
inline constexpr std::uint8_t kBottomLeft = 4;
inline constexpr std::uint8_t kBottomRight = 8;
inline constexpr std::uint8_t kTop = kTopLeft | kTopRight;
inline constexpr std::uint8_t kBottom = kBottomLeft | kBottomRight;
inline constexpr std::uint8_t kLeft = kTopLeft | kBottomLeft;
inline constexpr std::uint8_t kRight = kTopRight | kBottomRight;
inline constexpr std::uint8_t kAll = 15;
}  // namespace corners

using tarlumen::TextureId;

// The centre line of a stroke drawn inside or outside a rounded rectangle: the rectangle
// shrunk or grown by half the width, the radius following (never below 0).
struct StrokePath {
  Rect rect;
  float radius = 0.0F;
  constexpr bool operator==(const StrokePath&) const = default;
};
StrokePath stroke_path(Rect rect, float radius, float width, StrokeKind kind);

class Painter {
 public:
  virtual ~Painter() = default;

  virtual void rect_filled(Rect rect, float radius, Colour fill, std::uint8_t rounded = corners::kAll) = 0;
  virtual void rect_stroke(Rect rect, float radius, Stroke stroke, StrokeKind kind,
                           std::uint8_t rounded = corners::kAll) = 0;
  virtual void circle_filled(Vec2 centre, float radius, Colour fill) = 0;
  virtual void circle_stroke(Vec2 centre, float radius, Stroke stroke, StrokeKind kind = StrokeKind::Middle) = 0;
  virtual void polyline(std::span<const Vec2> points, Stroke stroke, bool closed = false) = 0;
  virtual void convex_filled(std::span<const Vec2> points, Colour fill) = 0;
  void line(Vec2 a, Vec2 b, Stroke stroke) {
    const Vec2 points[2] = {a, b};
    polyline(points, stroke);
  }

  // Text with its top-left corner at `pos`; wrap_width 0 keeps it on one line.
  virtual void text(Vec2 pos, Family family, float size, Colour colour, std::string_view text,
                    float wrap_width = 0.0F) = 0;
  virtual Vec2 text_size(Family family, float size, std::string_view text, float wrap_width = 0.0F) = 0;
  // Height of one line of the family at the size.
  virtual float row_height(Family family, float size) = 0;
  // The same in a font: a text role or a family and size named where it is used.
  void text(Vec2 pos, Font font, Colour colour, std::string_view text, float wrap_width = 0.0F) {
    this->text(pos, font.family, font.size, colour, text, wrap_width);
  }
  Vec2 text_size(Font font, std::string_view text, float wrap_width = 0.0F) {
    return text_size(font.family, font.size, text, wrap_width);
  }
  float row_height(Font font) { return row_height(font.family, font.size); }

  virtual void image(TextureId texture, Rect rect, Rect uv, Colour tint) = 0;
  // The image cut to a rounded rectangle (corner radius in logical px, `rounded` picks corners).
  virtual void image_rounded(TextureId texture, Rect rect, Rect uv, Colour tint, float radius,
                             std::uint8_t rounded = corners::kAll) = 0;

  // Shapes after push_clip are cut to the intersection with the current clip rectangle.
  virtual void push_clip(Rect rect) = 0;
  virtual void pop_clip() = 0;

  // Draws into the toolkit's draw lists, so a new toolkit window needs a painter of its own;
  // other painters (recordings) take the shapes of every window themselves.
  virtual bool toolkit_backed() const { return false; }

  // Every colour drawn is faded to this fraction first (disabled regions use 0.5).
  void set_opacity(float opacity) { opacity_ = opacity; }
  float opacity() const { return opacity_; }

 protected:
  Colour faded(Colour c) const;

 private:
  float opacity_ = 1.0F;
};

}  // namespace tarlumen::app::ui
