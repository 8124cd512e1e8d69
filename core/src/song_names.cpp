// Names and codes on the song model: note names, difficulty codes, the blank-text filter and
// calendar day numbers.
#include <array>
#include <limits>

#include "tarlumen/core/song.hpp"
#include "tarlumen/core/text.hpp"

namespace tarlumen::core {

namespace {

// The position is the numeric value of the Difficulty enumerator, since both lookups below cast
// between them; the order must match the enum.
constexpr std::array<std::string_view, 3> kDifficultyCodes = {"easy", "medium", "hard"};

// Division rounding towards minus infinity (C++ truncates towards zero).
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  // For -1 and 12 the quotient is 0 with remainder -1; the signs differ, so the result is -1.
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

constexpr bool is_leap_year(std::int64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

}  // namespace

std::string_view difficulty_code(Difficulty difficulty) {
  // at() throws std::out_of_range for a value beyond the table instead of reading past it.
  return kDifficultyCodes.at(static_cast<std::size_t>(difficulty));
}

// The match is exact, so "Easy" or "easy " gives nullopt.
std::optional<Difficulty> difficulty_from_code(std::string_view code) {
  for (std::size_t i = 0; i < kDifficultyCodes.size(); ++i) {
    if (kDifficultyCodes[i] == code) return static_cast<Difficulty>(i);
  }
  return std::nullopt;
}

// Note 60 has pitch class 0 and octave 60 / 12 - 1 = 4, giving "C4". Negative notes work through
// floor_div: -1 becomes class 11 in octave -2, "B-2".
std::string note_name(std::int32_t note) {
  static constexpr std::array<std::string_view, 12> kNames = {
      "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  // Widened because for the lowest int32 value the rounded-down multiple of 12 lies below the
  // int32 range.
  const std::int64_t n = note;
  const std::int64_t pitch_class = n - floor_div(n, 12) * 12;
  const std::int64_t octave = floor_div(n, 12) - 1;
  std::string name(kNames[static_cast<std::size_t>(pitch_class)]);
  name += std::to_string(octave);
  return name;
}

// Trimming is only a test; text that passes is returned with its outer white space intact.
std::optional<std::string> non_blank(std::optional<std::string> text) {
  if (!text || text::trim(*text).empty()) return std::nullopt;
  return text;
}

// Counts days from 1970-01-01, which is day 0, in the Gregorian calendar; earlier dates are
// negative. Invalid dates and results outside int32 give nullopt.
std::optional<std::int32_t> days_from_civil(std::int32_t year, std::uint32_t month,
                                            std::uint32_t day) {
  if (month < 1 || month > 12 || day == 0) return std::nullopt;
  std::uint32_t month_length = 31;
  if (month == 4 || month == 6 || month == 9 || month == 11) {
    month_length = 30;
  } else if (month == 2) {
    month_length = is_leap_year(year) ? 29 : 28;
  }
  if (day > month_length) return std::nullopt;

  // Years are counted from March, so January and February belong to the year before and the leap
  // day falls at the very end.
  const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
  // Rounding down keeps yoe within 0 to 399 for negative years too.
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - 400 * era;
  const std::int64_t mp = month <= 2 ? month + 9 : month - 3;
  // The fraction gives the days before the month, counted from March: for April mp is 1 and (153 +
  // 2) / 5 is 31.
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = 365 * yoe + yoe / 4 - yoe / 100 + doy;
  const std::int64_t days = 146097 * era + doe - 719468;
  if (days < std::numeric_limits<std::int32_t>::min() ||
      days > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(days);
}

}  // namespace tarlumen::core
