// Cover placeholders and exercise pictures.
#include "kit/paint/cover_tile.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "kit/paint/lane.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::kit {

using ui::Vec2;

// Draws song tiles and exercise pictures from simple shapes in palette colours. A song id is
// hashed here, for_song cuts the hash into a pattern, two colour choices and 32 parameter bits,
// and paint_cover_placeholder turns those into shapes, so equal ids give equal placeholders with
// nothing stored. cover_tile sits on top and falls back to that path whenever the cover source
// returns no texture. exercise_thumbnail is independent of the hash and depends only on the
// exercise kind, the rectangle and the palette.
std::uint64_t splitmix64(std::uint64_t state) {
  std::uint64_t z = state + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The cast wraps negative ids modulo 2^64, so they work as well. Changing the hash or any of these
// bit positions changes the look of existing songs' placeholders. For example, a hash whose two
// lowest bits are 10 selects Wave.
PlaceholderStyle PlaceholderStyle::for_song(std::int64_t song_id) {
  const std::uint64_t z = splitmix64(static_cast<std::uint64_t>(song_id));
  PlaceholderStyle s;
  s.pattern = static_cast<PlaceholderPattern>(z & 3U);
  s.background = static_cast<std::uint8_t>((z >> 8) % 3U);
  s.ink = ((z >> 16) & 1U) != 0;
  s.bits = static_cast<std::uint32_t>(z >> 32);
  return s;
}

namespace {

// for_song yields only 0 to 2; a style built by hand with a larger value gets the raised colour.
theme::Colour background_colour(const PlaceholderStyle& style, const theme::Palette& palette) {
  switch (style.background) {
    case 1: return palette.accent2_soft;
    case 2: return palette.accent_soft;
    default: return palette.raised;
  }
}

constexpr float kTwoPi = 2.0F * std::numbers::pi_v<float>;

}  // namespace

// The pattern is confined to a centred square with 56% of the shorter side, so it keeps its
// proportions in a tile that is not square: 100 x 60 px gives a square of 33.6 px.
void paint_cover_placeholder(ui::Painter& painter, ui::Rect rect, std::uint8_t radius, const PlaceholderStyle& style,
                             const theme::Palette& palette) {
  const auto r = static_cast<float>(radius);
  painter.rect_filled(rect, r, background_colour(style, palette));
  painter.rect_stroke(rect, r, {1.0F, palette.border}, ui::StrokeKind::Inside);

  const theme::Colour ink = style.ink ? palette.accent2 : palette.accent;
  const Vec2 c = rect.center();
  const float side = 0.56F * std::min(rect.width(), rect.height());
  const float x_l = c.x - side / 2.0F;
  const float y_t = c.y - side / 2.0F;

  switch (style.pattern) {
    case PlaceholderPattern::Bars: {
      // Five bars and four gaps of equal width make nine units, so the last bar ends exactly at
      // the square's right edge.
      const float u = side / 9.0F;
      for (unsigned k = 0; k < 5; ++k) {
        const float cx = x_l + (0.5F + 2.0F * static_cast<float>(k)) * u;
        // The 4-bit value scales the height from 0.3 of the side at 0 to the full side at 15.
        const float h = std::max((0.7F * static_cast<float>(style.p(k)) / 15.0F + 0.3F) * side, u);
        painter.rect_filled({{cx - u / 2.0F, c.y - h / 2.0F}, {cx + u / 2.0F, c.y + h / 2.0F}}, whole_radius(u / 2.0F), ink);
      }
      break;
    }
    case PlaceholderPattern::Rings: {
      const float big = side / 2.0F;
      const float w = std::max(0.14F * big, 1.0F);
      // Bit 0 chooses two or three rings, while the centre dot reads bits 4 to 7, so the two vary
      // separately.
      const unsigned n = 2 + (style.bits & 1U);
      for (unsigned i = 0; i < n; ++i) {
        // Subtracting half the stroke keeps the outer ring inside the square. The extra 0.5 in the
        // divisor keeps the innermost ring clear of the dot: with three rings the factors are 1,
        // 0.71 and 0.43, and the dot is at most 0.22.
        const float ring = (1.0F - static_cast<float>(i) / (static_cast<float>(n) + 0.5F)) * big - w / 2.0F;
        painter.circle_stroke(c, ring, {w, ink}, ui::StrokeKind::Middle);
      }
      painter.circle_filled(c, (0.12F + 0.1F * static_cast<float>(style.p(1)) / 15.0F) * big, ink);
      break;
    }
    case PlaceholderPattern::Wave: {
      const float w = std::max(0.09F * side, 1.5F);
      const float cycles = 1.0F + 0.5F * static_cast<float>(style.bits % 3U);
      const float phase = kTwoPi * static_cast<float>(style.p(2)) / 15.0F;
      // The amplitude is taken from the side less the stroke width, so even the tallest wave stays
      // within the square with its thickness included.
      const float amp = (0.55F + 0.45F * static_cast<float>(style.p(3)) / 15.0F) * (side - w) / 2.0F;
      auto at = [&](int i) {
        const float t = static_cast<float>(i) / 24.0F;
        return Vec2{x_l + w / 2.0F + t * (side - w), c.y + amp * std::sin(kTwoPi * cycles * t + phase)};
      };
      for (int i = 0; i < 24; ++i) {
        painter.line(at(i), at(i + 1), {w, ink});
        // The discs round the joints between straight segments, which would otherwise show notches
        // at this thickness; the one after the loop closes the end.
        painter.circle_filled(at(i), w / 2.0F, ink);
      }
      painter.circle_filled(at(24), w / 2.0F, ink);
      break;
    }
    case PlaceholderPattern::Steps: {
      const float d = 0.16F * side;
      const float g = side / 4.0F;
      for (unsigned k = 0; k < 4; ++k) {
        const float cx = x_l + (static_cast<float>(k) + 0.5F) * g;
        // The 2-bit level places the step's top edge at the square's top for 0 and its bottom edge
        // at the square's bottom for 3.
        const float cy = y_t + d / 2.0F + (static_cast<float>(style.q(k)) / 3.0F) * (side - d);
        const float half = 0.43F * g;
        painter.rect_filled({{cx - half, cy - d / 2.0F}, {cx + half, cy + d / 2.0F}}, whole_radius(d / 2.0F), ink);
      }
      break;
    }
  }
}

void cover_tile(ui::Ui& ui, ui::Rect rect, std::uint8_t radius, kit::CoverSource* covers, std::int64_t song_id,
                std::optional<std::string_view> cover_path, const theme::Palette& palette) {
  ui::Painter& painter = ui.painter();
  // The negated comparisons also reject NaN sizes. Returning here, before the request, means that
  // tiles out of view do not ask for their covers.
  if (!(rect.width() > 0.0F) || !(rect.height() > 0.0F) || !rect_visible(ui, rect)) return;
  if (cover_path && covers != nullptr) {
    // An empty result is not an error: this frame shows the placeholder, and the next call asks
    // again.
    if (const auto texture = covers->request(song_id, *cover_path)) {
      painter.image_rounded(*texture, rect, {{0.0F, 0.0F}, {1.0F, 1.0F}}, theme::Colour{255, 255, 255, 255},
                            static_cast<float>(radius));
      painter.rect_stroke(rect, static_cast<float>(radius), {1.0F, palette.border}, ui::StrokeKind::Inside);
      return;
    }
  }
  paint_cover_placeholder(painter, rect, radius, PlaceholderStyle::for_song(song_id), palette);
}

void exercise_thumbnail(ui::Painter& painter, ui::Rect rect, core::ExerciseKind kind, const theme::Palette& palette) {
  painter.rect_filled(rect, 8.0F, palette.accent2_soft);
  // The outline is needed only where the fill equals the page background and the tile would
  // otherwise have no visible edge.
  if (palette.accent2_soft == palette.bg) painter.rect_stroke(rect, 8.0F, {1.0F, palette.border}, ui::StrokeKind::Inside);
  const float left = rect.min.x + 14.0F;
  const float right = rect.max.x - 14.0F;
  const float top = rect.min.y + 12.0F;
  const float bottom = rect.max.y - 12.0F;
  const float w = right - left;
  const float h = bottom - top;
  const theme::Colour ink = palette.accent2;
  switch (kind.type) {
    case core::ExerciseKind::Type::Hold:
      painter.line({left, bottom - h / 2.0F}, {right, bottom - h / 2.0F}, {4.0F, ink});
      break;
    case core::ExerciseKind::Type::Scale: {
      // Major climbs from bottom left to top right; any other mode is drawn falling.
      const bool rising = kind.mode == core::ScaleMode::Major;
      std::optional<Vec2> prev;
      for (int i = 0; i <= 4; ++i) {
        const float f = static_cast<float>(i) / 4.0F;
        const Vec2 p{left + f * w, bottom - (rising ? f : 1.0F - f) * h};
        if (prev) painter.line(*prev, p, {1.5F, ink});
        painter.circle_filled(p, 2.5F, ink);
        prev = p;
      }
      break;
    }
    case core::ExerciseKind::Type::Siren: {
      std::array<Vec2, 25> pts{};
      for (int i = 0; i <= 24; ++i) {
        const float t = static_cast<float>(i) / 24.0F;
        // Two full sine periods over 24 segments: i = 0 is at mid-height and i = 3 reaches the
        // top.
        pts[static_cast<std::size_t>(i)] = {left + t * w, bottom - (0.5F + 0.5F * std::sin(2.0F * kTwoPi * t)) * h};
      }
      for (std::size_t i = 0; i < 24; ++i) painter.line(pts[i], pts[i + 1], {1.5F, ink});
      break;
    }
  }
}

}  // namespace tarlumen::app::kit
