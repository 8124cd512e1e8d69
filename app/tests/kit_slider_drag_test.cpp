// Dragging the themed slider: pressed on the track, the value follows every move of the held
// pointer and the slider stays held until the button is released.
#include <gtest/gtest.h>

#include "kit/widgets/setting_rows.hpp"
#include "kit_harness.hpp"

namespace tarlumen::app {
namespace {

TEST(SliderDrag, ValueFollowsEachMoveUntilRelease) {
  testing_kit::Harness h;
  float value = 0.0F;
  ui::Response r;
  const auto body = [&](ui::Ui& ui) {
    r = kit::themed_slider(ui, kit::Slider{value, 0.0F, 100.0F, 0.0F, {}, {}, 0, "volume", {}}, Language::En);
  };
  h.frame(body);
  constexpr float kHandle = 9.0F;  // the track's ends lie this far inside the slider's rect
  const float x0 = r.rect.min.x + kHandle;
  const float x1 = r.rect.max.x - kHandle;
  const float y = r.rect.center().y;
  const auto at = [&](float fraction) { return ui::Vec2{x0 + (x1 - x0) * fraction, y}; };
  // The toolkit floors the pointer to whole pixels: up to one pixel of the track.
  const float tolerance = 100.0F / (x1 - x0);

  h.mouse(at(0.1F), false);
  h.frame(body);
  h.mouse(at(0.1F), true);
  h.frame(body);
  EXPECT_TRUE(r.pressed);
  EXPECT_NEAR(value, 10.0F, tolerance);

  // Several moves with the button held, the last ones off the slider's rect: still held.
  const float fractions[] = {0.3F, 0.5F, 0.7F, 0.9F};
  for (const float f : fractions) {
    SCOPED_TRACE(f);
    h.mouse(at(f), true);
    h.frame(body);
    EXPECT_TRUE(r.pressed);
    EXPECT_TRUE(r.changed);
    EXPECT_NEAR(value, f * 100.0F, tolerance);
  }
  h.mouse(ui::Vec2{at(0.6F).x, y + 80.0F}, true);  // dragged below the slider
  h.frame(body);
  EXPECT_TRUE(r.pressed);
  EXPECT_NEAR(value, 60.0F, tolerance);
  h.mouse(ui::Vec2{x1 + 200.0F, y}, true);  // past the end: held at the maximum
  h.frame(body);
  EXPECT_TRUE(r.pressed);
  EXPECT_FLOAT_EQ(value, 100.0F);

  h.frame(body);  // held still: still held, the value kept
  EXPECT_TRUE(r.pressed);
  EXPECT_FLOAT_EQ(value, 100.0F);

  // Released: no longer held, and further moves change nothing.
  h.mouse(at(0.4F), false);
  h.frame(body);
  EXPECT_FALSE(r.pressed);
  h.mouse(at(0.2F), false);
  h.frame(body);
  EXPECT_FALSE(r.pressed);
  EXPECT_FLOAT_EQ(value, 100.0F);
}

// Any pressable area: a press held over several frames still ends in a click on release.
TEST(HeldPress, LastsUntilReleaseAndThenClicks) {
  testing_kit::Harness h;
  ui::Response r;
  const auto body = [&](ui::Ui& ui) { r = ui.allocate_exact_size({120.0F, 40.0F}, ui::Sense::Click, "area"); };
  h.frame(body);
  const ui::Vec2 p = r.rect.center();
  h.mouse(p, false);
  h.frame(body);
  h.mouse(p, true);
  for (int i = 0; i < 5; ++i) {
    h.frame(body);
    EXPECT_TRUE(r.pressed) << "frame " << i;
    EXPECT_FALSE(r.clicked);
  }
  h.mouse(p, false);
  h.frame(body);
  EXPECT_FALSE(r.pressed);
  EXPECT_TRUE(r.clicked);
}

}  // namespace
}  // namespace tarlumen::app
