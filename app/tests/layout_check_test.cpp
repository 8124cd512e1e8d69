// The picture check's rules on hand-made records: cut or escaping text, a control out of its
// card, overlapping texts, and what scrolling and moving views allow.
#include <gtest/gtest.h>

#include <string>

#include "tarlumen/app_testing/layout_check.hpp"

namespace tarlumen::app::ui {
namespace {

constexpr Rect kScreen{{0, 0}, {400, 300}};

LayoutRecord record_with(std::vector<ProbedHolder> holders) {
  LayoutRecord r;
  r.screen = kScreen.max;
  r.holders = std::move(holders);
  return r;
}

ProbedItem text(Rect rect, std::string s, int holder = 0, Rect clip = kScreen, int scroller = -1) {
  return {rect, clip, holder, scroller, 1, std::move(s)};
}

TEST(LayoutCheck, FindsCutEscapingAndOverlappingTextAndControlsOutOfTheirCard) {
  struct Case {
    const char* what;
    std::vector<ProbedItem> texts;
    std::vector<ProbedItem> controls;
    const char* found;  // part of the one fault, or empty for none
  };
  const Rect card{{10, 10}, {200, 100}};
  const Case cases[] = {
      {"inside", {text({{20, 20}, {80, 36}}, "Save")}, {}, ""},
      {"cut by its clip", {text({{20, 20}, {80, 36}}, "Save", 0, {{0, 0}, {60, 300}})}, {}, "is cut by its clip"},
      {"past the window", {text({{350, 20}, {420, 36}}, "Import MIDI", -1)}, {}, "leaves the window"},
      {"out of its card", {text({{150, 20}, {230, 36}}, "Measure again")}, {}, "leaves its holder"},
      {"control out of its card", {}, {{{{150, 40}, {230, 80}}, kScreen, 0, -1, 1, {}}}, "control"},
      {"overlap", {text({{20, 20}, {80, 36}}, "Errors"), text({{60, 22}, {120, 38}}, "Stop")}, {}, "overlap"},
      {"touching lines", {text({{20, 20}, {80, 36}}, "one"), text({{20, 36}, {80, 52}}, "two")}, {}, ""},
  };
  for (const Case& c : cases) {
    LayoutRecord r = record_with({{card, "card", Scrolls::No}});
    r.texts = c.texts;
    r.controls = c.controls;
    const auto faults = layout_faults(r);
    if (std::string(c.found).empty()) {
      EXPECT_TRUE(faults.empty()) << c.what << ": " << (faults.empty() ? "" : faults[0]);
    } else {
      ASSERT_EQ(faults.size(), 1u) << c.what;
      EXPECT_NE(faults[0].find(c.found), std::string::npos) << c.what << ": " << faults[0];
    }
  }
}

TEST(LayoutCheck, ScrollingAreasLetContentPastTheirEdgesOnly) {
  const Rect area{{0, 50}, {300, 150}};
  // A row half scrolled out at the bottom, and a card's text far below the fold: fine.
  LayoutRecord r = record_with({{area, "list", Scrolls::Vertically}, {{{0, 400}, {300, 500}}, "card", Scrolls::No}});
  r.texts = {text({{10, 140}, {90, 160}}, "half shown", 0, area, 0), text({{10, 420}, {90, 436}}, "below", 1, area, 0)};
  EXPECT_TRUE(layout_faults(r).empty());
  // But out of the side of the area, or out of its card below the fold, it is a fault.
  r.texts = {text({{250, 60}, {330, 76}}, "too wide", 0, area, 0), text({{250, 420}, {330, 436}}, "wide below", 1, area, 0)};
  EXPECT_EQ(layout_faults(r).size(), 2u);
  // A moving view lets its content out at every edge, and under what is drawn over it.
  LayoutRecord lane = record_with({{area, "note lane", Scrolls::Freely}});
  lane.texts = {text({{-20, 60}, {10, 76}}, "A3", 0, area, 0), text({{0, 60}, {80, 80}}, "Perfect", -1)};
  EXPECT_TRUE(layout_faults(lane).empty());
}

}  // namespace
}  // namespace tarlumen::app::ui
