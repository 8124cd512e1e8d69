// XP per attempt and the level curve.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tarlumen/goals/xp.hpp"

namespace tarlumen::goals {
namespace {

// Sets the two fields that the XP rule reads and leaves the rest of the result at its defaults.
scoring::SessionResult result(std::uint32_t score, float multiplier = 1.0F) {
  scoring::SessionResult r;
  r.score = score;
  r.multiplier = multiplier;
  return r;
}

TEST(Xp, ForAttempt) {
  struct Case {
    std::uint32_t score;
    float multiplier;
    bool exercise;
    std::uint32_t xp;
    const char* why;
  };
  // For a song, 8000 / 100 × 1.5 = 120. For an exercise, 9500 / 200 = 47.5 becomes 48, and the
  // multiplier of 2 in that row is ignored.
  const Case cases[] = {
      {8000, 1.5F, false, 120, "score 8000 at ×1.5"},
      {12000, 1.0F, false, 100, "an impossible 12000 counts as 10000"},
      {12000, 2.0F, false, 200, "at most 200 for a song"},
      {10000, 3.0F, false, 200, "the multiplier is clamped to 2"},
      {5000, 0.5F, false, 50, "and to at least 1"},
      {5000, std::numeric_limits<float>::quiet_NaN(), false, 50, "NaN counts as 1"},
      {50, 1.0F, false, 1, "0.5 rounds up"},
      {9500, 2.0F, true, 48, "exercise: 47.5 rounds up, no multiplier"},
      {12000, 1.0F, true, 50, "at most 50 for an exercise"},
      {0, 1.0F, true, 0, "nothing for nothing"},
  };
  for (const Case& c : cases) EXPECT_EQ(xp_for_attempt(result(c.score, c.multiplier), c.exercise), c.xp) << c.why;
}

TEST(Xp, LevelCurve) {
  struct Case {
    std::uint64_t xp;
    LevelProgress progress;
  };
  // The first costs are 100, 283, 520 and 800, so levels 2 to 5 start at 100, 383, 903 and 1703. A
  // total of 382 is thus 282 into level 2, one short of level 3. In the last row the surplus stays
  // in xp_in_level because level 1000 is the end.
  const Case cases[] = {
      {0, {1, 0, 100}},          {99, {1, 99, 100}},       {100, {2, 0, 283}},
      {382, {2, 282, 283}},      {383, {3, 0, 520}},       {903, {4, 0, 800}},
      {1703, {5, 0, 1118}},      {11105, {9, 2699, 2700}}, {11106, {10, 0, 3162}},
      {1263330318, {1000, 0, 3162278}},
      {std::numeric_limits<std::uint64_t>::max(), {1000, std::numeric_limits<std::uint64_t>::max() - 1263330318, 3162278}},
  };
  for (const Case& c : cases) EXPECT_EQ(level_for_xp(c.xp), c.progress) << c.xp;
  // One XP below the start of level 1000.
  EXPECT_EQ(level_for_xp(1263330317).level, 999U);
  EXPECT_EQ(xp_for_level(1), 100U);
  // An exact value: 9^1.5 is 27.
  EXPECT_EQ(xp_for_level(9), 2700U);
}

}  // namespace
}  // namespace tarlumen::goals
