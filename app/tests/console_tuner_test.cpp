// The console tuner's status line and cents bar.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "console_tuner/console_tuner.hpp"

namespace tarlumen::app {
namespace {

// Whole status lines and separate cents bars are compared with literal text, because column
// positions matter as much as the values. A MIDI number is rounded to the nearest note, and the
// remainder in cents places the marker.
TEST(ConsoleTuner, StatusLines) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    bool voiced;
    float midi;
    float level;
    const char* line;
  };
  // For example, 59.75 rounds to 60, which is C4, and lies 25 cents below it; at 5 cents a column
  // the marker stands five columns left of centre.
  const Case cases[] = {
      {false, 0.0F, -200.0F, "--           [----------|----------]  -200.0 dBFS"},
      {false, 0.0F, nan, "--           [----------|----------]  -200.0 dBFS"},
      {false, 0.0F, -250.0F, "--           [----------|----------]  -200.0 dBFS"},
      {true, 69.0F, -20.0F, "A4     +0 ct [----------o----------]   -20.0 dBFS"},
      {true, 68.51F, -20.0F, "A4    -49 ct [o---------|----------]   -20.0 dBFS"},
      {true, 60.123F, -35.2F, "C4    +12 ct [----------|-o--------]   -35.2 dBFS"},
      {true, 12.0F * std::log2(450.0F / 440.0F) + 69.0F, -12.04F, "A4    +39 ct [----------|-------o--]   -12.0 dBFS"},
      {true, 59.75F, -3.0F, "C4    -25 ct [-----o----|----------]    -3.0 dBFS"},
      {true, -0.6F, -3.0F, "B-2   +40 ct [----------|-------o--]    -3.0 dBFS"},
  };
  for (const Case& c : cases) {
    const std::string line = console_tuner::status_line(c.voiced, c.midi, c.level);
    EXPECT_EQ(line, c.line);
    // A constant width lets each line fully cover the one it is redrawn over.
    EXPECT_EQ(line.size(), 49u);
    EXPECT_EQ(line[13], '[');
  }
}

TEST(ConsoleTuner, CentsBars) {
  // Beyond 50 cents the marker stays in the outermost column.
  EXPECT_EQ(console_tuner::cents_bar(true, 60.0F), "[----------|---------o]");
  EXPECT_EQ(console_tuner::cents_bar(true, -50.0F), "[o---------|----------]");
  EXPECT_EQ(console_tuner::cents_bar(true, 2.4F), "[----------o----------]");
  EXPECT_EQ(console_tuner::cents_bar(true, std::numeric_limits<float>::quiet_NaN()), "[----------o----------]");
  EXPECT_EQ(console_tuner::cents_bar(false, 30.0F), "[----------|----------]");
}

}  // namespace
}  // namespace tarlumen::app
