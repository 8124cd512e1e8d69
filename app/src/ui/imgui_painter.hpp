// The painter that draws into an ImGui draw list: logical px times the zoom factor,
// premultiplied colours converted to straight alpha, text from the baked font families.
#pragma once

#include "ui/painter.hpp"

struct ImDrawList;

namespace tarlumen::app::ui {

class Context;

// Both the context and the draw list are borrowed: the class keeps a reference and a raw pointer
// and frees neither, so they must outlive it. One painter serves one draw list; list_scroll builds
// a fresh one on the stack for its child window.
class ImGuiPainter final : public Painter {
 public:
  ImGuiPainter(Context& context, ImDrawList* list);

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
  // An override named text hides the base overloads of that name, so the using declarations above
  // keep the versions taking a Font callable on this type.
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
  // list_scroll and modal_layers ask this before they draw into a window of their own: true makes
  // them switch to a new painter on that window's list.
  bool toolkit_backed() const override { return true; }
  ImDrawList* draw_list() const { return list_; }

 private:
  Context& context_;
  ImDrawList* list_;
  float zoom_;
};

}  // namespace tarlumen::app::ui
