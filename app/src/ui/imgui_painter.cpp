// Drawing through ImGui's draw list.
#include "ui/imgui_painter.hpp"

#include <imgui.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "ui/context.hpp"
#include "ui/layout_probe.hpp"
#include "ui/font_atlas.hpp"

namespace tarlumen::app::ui {

namespace {

// Turns drawing calls in logical pixels into commands on one ImGui draw list, scaling positions,
// radii and stroke widths by the zoom read from the context at construction. Colours pass through
// faded() and are converted from premultiplied to straight alpha before packing. Measuring and
// drawing text pick the font from the context's atlas in the same way, and measured sizes are
// divided by the zoom again. Clip rects nest on the list, so each push needs its pop.
ImU32 im(Colour premultiplied) { return pack_rgba(to_straight(premultiplied)); }

ImDrawFlags corner_flags(std::uint8_t rounded) {
  // ImGui takes zero corner flags as all corners once a radius is given, so square corners need
  // their own flag.
  if (rounded == 0) return ImDrawFlags_RoundCornersNone;
  ImDrawFlags f = 0;
  if ((rounded & corners::kTopLeft) != 0) f |= ImDrawFlags_RoundCornersTopLeft;
  if ((rounded & corners::kTopRight) != 0) f |= ImDrawFlags_RoundCornersTopRight;
  if ((rounded & corners::kBottomLeft) != 0) f |= ImDrawFlags_RoundCornersBottomLeft;
  if ((rounded & corners::kBottomRight) != 0) f |= ImDrawFlags_RoundCornersBottomRight;
  return f;
}

}  // namespace

ImGuiPainter::ImGuiPainter(Context& context, ImDrawList* list)
    : context_(context), list_(list), zoom_(context.zoom()) {}

void ImGuiPainter::rect_filled(Rect r, float radius, Colour fill, std::uint8_t rounded) {
  if (fill.a == 0) return;
  list_->AddRectFilled({r.min.x * zoom_, r.min.y * zoom_}, {r.max.x * zoom_, r.max.y * zoom_}, im(faded(fill)),
                       radius * zoom_, corner_flags(rounded));
}

void ImGuiPainter::rect_stroke(Rect r, float radius, Stroke stroke, StrokeKind kind, std::uint8_t rounded) {
  if (stroke.width <= 0.0F || stroke.colour.a == 0) return;
  // PathStroke centres the thickness on the path, so the stroke kind has to be settled in the
  // path's rect and radius first.
  const StrokePath path = stroke_path(r, radius, stroke.width, kind);
  // The path itself, not AddRect, which moves the line half a pixel inwards.
  list_->PathRect({path.rect.min.x * zoom_, path.rect.min.y * zoom_}, {path.rect.max.x * zoom_, path.rect.max.y * zoom_},
                  path.radius * zoom_, corner_flags(rounded));
  // The closed flag joins the last point to the first; stroking also clears the path, so the next
  // shape starts empty.
  list_->PathStroke(im(faded(stroke.colour)), ImDrawFlags_Closed, stroke.width * zoom_);
}

void ImGuiPainter::circle_filled(Vec2 c, float radius, Colour fill) {
  if (fill.a == 0 || radius <= 0.0F) return;
  list_->AddCircleFilled({c.x * zoom_, c.y * zoom_}, radius * zoom_, im(faded(fill)));
}

void ImGuiPainter::circle_stroke(Vec2 c, float radius, Stroke stroke, StrokeKind kind) {
  if (stroke.width <= 0.0F || stroke.colour.a == 0) return;
  // AddCircle centres the line on its radius: radius 10 with an inside stroke of 2 is drawn at 9
  // and covers 8 to 10.
  float r = radius;
  if (kind == StrokeKind::Inside) r -= stroke.width / 2.0F;
  if (kind == StrokeKind::Outside) r += stroke.width / 2.0F;
  // An inside stroke at least twice as wide as the radius leaves no ring to draw.
  if (r <= 0.0F) return;
  // Zero segments lets ImGui choose the count from the scaled radius.
  list_->AddCircle({c.x * zoom_, c.y * zoom_}, r * zoom_, im(faded(stroke.colour)), 0, stroke.width * zoom_);
}

void ImGuiPainter::polyline(std::span<const Vec2> points, Stroke stroke, bool closed) {
  if (points.size() < 2 || stroke.width <= 0.0F || stroke.colour.a == 0) return;
  std::vector<ImVec2> pts;
  pts.reserve(points.size());
  for (Vec2 p : points) pts.emplace_back(p.x * zoom_, p.y * zoom_);
  list_->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(faded(stroke.colour)), closed ? ImDrawFlags_Closed : 0,
                     stroke.width * zoom_);
}

void ImGuiPainter::convex_filled(std::span<const Vec2> points, Colour fill) {
  if (points.size() < 3 || fill.a == 0) return;
  std::vector<ImVec2> pts;
  pts.reserve(points.size());
  for (Vec2 p : points) pts.emplace_back(p.x * zoom_, p.y * zoom_);
  // ImGui fills the outline as a fan from one point, so the caller must pass a convex shape.
  list_->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), im(faded(fill)));
}

void ImGuiPainter::text(Vec2 pos, Family family, float size, Colour colour, std::string_view text, float wrap_width) {
  if (text.empty() || colour.a == 0) return;
  // The atlas works in physical pixels, and it needs the text itself because a font baked with a
  // limited glyph set may lack some of it.
  ImFont* font = context_.atlas().font_for(family, size * zoom_, text);
  // A glyph the font lacks is drawn as the fallback now; noting it marks the atlas for a rebuild
  // that tries to bake it.
  context_.atlas().note_text(font, text);
  if (font == nullptr) return;
  // Whole pixels keep the glyphs sharp.
  const ImVec2 at{std::round(pos.x * zoom_), std::round(pos.y * zoom_)};
  // A wrap width of 0 means no wrapping to ImGui, and scaling keeps it 0.
  list_->AddText(font, size * zoom_, at, im(faded(colour)), text.data(), text.data() + text.size(), wrap_width * zoom_);
  if (probing()) {
    // The probe gets the text's box and the current clip rect in logical pixels, measured from the
    // rounded position actually drawn.
    const ImVec2 s = font->CalcTextSizeA(size * zoom_, FLT_MAX, wrap_width * zoom_, text.data(), text.data() + text.size());
    const ImVec2 lo = list_->GetClipRectMin();
    const ImVec2 hi = list_->GetClipRectMax();
    probe_text({{at.x / zoom_, at.y / zoom_}, {(at.x + s.x) / zoom_, (at.y + s.y) / zoom_}},
               {{lo.x / zoom_, lo.y / zoom_}, {hi.x / zoom_, hi.y / zoom_}}, text, zoom_);
  }
}

Vec2 ImGuiPainter::text_size(Family family, float size, std::string_view text, float wrap_width) {
  ImFont* font = context_.atlas().font_for(family, size * zoom_, text);
  // Without a font the text has no width but still takes one line's height in the layout.
  if (font == nullptr) return {0.0F, size};
  const ImVec2 s = font->CalcTextSizeA(size * zoom_, FLT_MAX, wrap_width * zoom_, text.data(), text.data() + text.size());
  return {s.x / zoom_, s.y / zoom_};
}

float ImGuiPainter::row_height(Family family, float size) {
  ImFont* font = context_.atlas().font(family, size * zoom_);
  if (font == nullptr || font->FontSize <= 0.0F) return size;
  // ImGui's Descent is negative, so subtracting it adds the part below the baseline. The ratio to
  // FontSize holds for a font baked at another size: ascent 19, descent -5 and FontSize 20 give 12
  // for size 10.
  return (font->Ascent - font->Descent) / font->FontSize * size;
}

void ImGuiPainter::image(TextureId texture, Rect r, Rect uv, Colour tint) {
  if (texture == 0) return;
  // The uv corners are fractions of the texture, so the zoom does not apply to them.
  list_->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)),
                  {r.min.x * zoom_, r.min.y * zoom_}, {r.max.x * zoom_, r.max.y * zoom_}, {uv.min.x, uv.min.y},
                  {uv.max.x, uv.max.y}, im(faded(tint)));
}

void ImGuiPainter::image_rounded(TextureId texture, Rect r, Rect uv, Colour tint, float radius, std::uint8_t rounded) {
  if (texture == 0) return;
  list_->AddImageRounded(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)),
                         {r.min.x * zoom_, r.min.y * zoom_}, {r.max.x * zoom_, r.max.y * zoom_}, {uv.min.x, uv.min.y},
                         {uv.max.x, uv.max.y}, im(faded(tint)), radius * zoom_, corner_flags(rounded));
}

void ImGuiPainter::push_clip(Rect r) {
  // The last argument intersects with the current clip rect, so a nested clip can only narrow the
  // visible area.
  list_->PushClipRect({r.min.x * zoom_, r.min.y * zoom_}, {r.max.x * zoom_, r.max.y * zoom_}, true);
}

void ImGuiPainter::pop_clip() { list_->PopClipRect(); }

}  // namespace tarlumen::app::ui
