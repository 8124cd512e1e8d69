// Painting under content drawn first: the shapes of a filled slot come before everything drawn
// since it was reserved, slots nest, and an unfilled slot leaves the drawing as it was.
#include <gtest/gtest.h>

#include "kit/widgets/text_field.hpp"
#include "ui/behind.hpp"
#include "ui/recording_painter.hpp"

namespace tarlumen::app::ui {
namespace {

Rect at(float x) { return Rect::from_min_size({x, 0.0F}, {1.0F, 1.0F}); }

std::vector<float> order(const RecordingPainter& p) {
  std::vector<float> xs;
  for (const Shape& s : p.shapes) xs.push_back(s.rect.min.x);
  return xs;
}

TEST(BehindSlot, FilledSlotsGoUnderTheContentDrawnSinceTheyWereReserved) {
  RecordingPainter p;
  p.rect_filled(at(0), 0, {});
  {
    BehindSlot outer(p);
    p.rect_filled(at(2), 0, {});
    {
      BehindSlot inner(p);
      p.rect_filled(at(4), 0, {});
      inner.paint([&] { p.rect_filled(at(3), 0, {}); });
    }
    outer.paint([&] { p.rect_filled(at(1), 0, {}); });
  }
  { BehindSlot unused(p); p.rect_filled(at(5), 0, {}); }
  EXPECT_EQ(order(p), (std::vector<float>{0, 1, 2, 3, 4, 5}));
}

TEST(TextField, CodePointsAreCountedNotBytes) {
  EXPECT_EQ(kit::code_point_count(""), 0U);
  EXPECT_EQ(kit::code_point_count("Anna"), 4U);
  EXPECT_EQ(kit::code_point_count("Анна"), 4U);
  EXPECT_EQ(kit::code_point_count("日本🎤"), 3U);
}

}  // namespace
}  // namespace tarlumen::app::ui
