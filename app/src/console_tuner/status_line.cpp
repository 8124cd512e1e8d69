/*
 * Builds the tuner's line as fixed-width text: note and cents, or a dash, then the bar, then the
 * level, where anything not above -200, NaN included, shows as -200.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console_tuner/console_tuner.hpp"
#include "kit/format.hpp"
#include "tarlumen/core/numeric.hpp"

namespace tarlumen::app::console_tuner {

std::string cents_bar(bool voiced, float cents) {
  std::string bar = "[----------|----------]";
  if (voiced) {
    const float clamped = std::clamp(std::isnan(cents) ? 0.0F : cents / 50.0F, -1.0F, 1.0F);
    // Maps -1..1 onto cells 0..20, and the +1 below skips the bracket: 23 cents gives 0.46, then
    // 14.6, so cell 15.
    const int cell = sat_round<int>(clamped * 10.0F + 10.0F);
    bar[static_cast<std::size_t>(cell) + 1] = 'o';
  }
  return bar;
}

std::string status_line(bool voiced, float midi, float level) {
  // Numbers use the hyphen-minus: a terminal counts single bytes for the columns.
  const float shown = level > -200.0F ? level : -200.0F;
  char level_text[32];
  std::snprintf(level_text, sizeof level_text, " %7.1f dBFS", static_cast<double>(shown));
  char head[64];
  if (voiced) {
    // Rounding to the nearest note keeps the cents within ±50: 69.25 is note 69 at +25.
    const int note = sat_cast<int>(std::floor(midi + 0.5F));
    const float cents = (midi - static_cast<float>(note)) * 100.0F;
    const std::string name = kit::note_label(NoteNames::Letters, note);
    std::snprintf(head, sizeof head, "%-4s %+4d ct ", name.c_str(), sat_round<int>(cents));
    return head + cents_bar(true, cents) + level_text;
  }
  std::snprintf(head, sizeof head, "%-12s ", "--");
  return head + cents_bar(false, 0.0F) + level_text;
}

}  // namespace tarlumen::app::console_tuner
