// The wrapping row: items that do not fit in what is left of a line start the next one, from
// the second frame on (the first only learns their widths), and the row takes all its lines.
#include <gtest/gtest.h>

#include <vector>

#include "ui/wrap_row.hpp"
#include "ui_headless.hpp"

namespace tarlumen::app::ui {
namespace {

TEST(WrapRow, ItemsThatDoNotFitMoveToTheNextLine) {
  testing::HeadlessUi h;
  std::vector<Rect> items;
  Rect row;
  const auto body = [&](Ui& ui) {
    items.clear();
    row = wrap_row(ui, "row", {12.0F, 8.0F}, 36.0F, [&](WrapRow& r) {
      for (const float w : {120.0F, 150.0F, 100.0F, 60.0F}) {
        items.push_back(r.item([&](Ui& cell) { cell.allocate_exact_size({w, 20.0F}); }));
      }
    }).rect;
  };
  const Rect region{{0, 0}, {300, 300}};
  h.frame(body, region);
  h.frame(body, region);
  ASSERT_EQ(items.size(), 4u);
  // 120 + 12 + 150 = 282 fits in 300; 100 more does not: a second line 36 + 8 below, centred in it.
  EXPECT_EQ(items[0].min, (Vec2{0, 8}));
  EXPECT_EQ(items[1].min, (Vec2{132, 8}));
  EXPECT_EQ(items[2].min, (Vec2{0, 44 + 8}));
  EXPECT_EQ(items[3].min, (Vec2{112, 44 + 8}));
  EXPECT_EQ(row.min.y, 0.0F);
  EXPECT_EQ(row.max.y, 80.0F);  // two lines of 36 and 8 between
  EXPECT_LE(row.max.x, region.max.x);
}

TEST(WrapRow, AnItemWiderThanALineTakesALineOfItsOwn) {
  testing::HeadlessUi h;
  std::vector<Rect> items;
  const auto body = [&](Ui& ui) {
    items.clear();
    wrap_row(ui, "row", {12.0F, 8.0F}, 36.0F, [&](WrapRow& r) {
      items.push_back(r.item([&](Ui& cell) { cell.allocate_exact_size({50.0F, 36.0F}); }));
      items.push_back(r.item([&](Ui& cell) { cell.allocate_exact_size({400.0F, 36.0F}); }));
      items.push_back(r.item([&](Ui& cell) { cell.allocate_exact_size({50.0F, 36.0F}); }));
    });
  };
  h.frame(body);
  h.frame(body);
  EXPECT_EQ(items[1].min, (Vec2{0, 44}));
  EXPECT_EQ(items[2].min, (Vec2{0, 88}));
}

}  // namespace
}  // namespace tarlumen::app::ui
