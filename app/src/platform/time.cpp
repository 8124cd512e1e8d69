// Day numbers by the civil-from-days arithmetic of the proleptic Gregorian calendar (eras of
// 400 years, March-based years so the leap day is the last day of the year).
#include "platform/time.hpp"

#include <limits>

#include "tarlumen/core/log.hpp"

namespace tarlumen::app::platform::time {
namespace {

// 2000 is a leap year, 1900 is not.
bool is_leap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table.
unsigned days_in_month(std::int64_t year, unsigned month) {
  constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : lengths[month - 1];
}

}  // namespace

std::optional<std::int32_t> days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // The month is checked first, because days_in_month is only valid for a real month.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return std::nullopt;
  // Far beyond any 32-bit result; keeps the arithmetic below free of overflow.
  if (year < -6'000'000 || year > 6'000'000) return std::nullopt;
  // January and February belong to the previous March-based year.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  // Rounds down for negative years too: y = -1 gives (-1 - 399) / 400 = -1, so yoe is 399 and
  // stays within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // March is 0, January 10 and February 11.
  const std::int64_t mp = (static_cast<std::int64_t>(month) + 9) % 12;
  // (153 * mp + 2) / 5 is the number of days before the month: 0 for March, 31 for April, 61 for
  // May.
  const std::int64_t doy = (153 * mp + 2) / 5 + static_cast<std::int64_t>(day) - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For 1970-01-01:
  // era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 = 0.
  const std::int64_t days = era * 146097 + doe - 719468;
  if (days < std::numeric_limits<std::int32_t>::min() || days > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(days);
}

std::int32_t day_number(std::chrono::year_month_day date) {
  // An invalid year_month_day, such as February 30, can be built without an error; it is caught
  // here.
  const auto days = days_from_civil(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                                    static_cast<unsigned>(date.day()));
  if (days) return *days;
  log::error("tarlumen_app::time", "calendar date is out of range");
  return 0;
}

std::optional<std::chrono::year_month_day> local_date(std::time_t unix_seconds) {
  std::tm local{};
  if (localtime_r(&unix_seconds, &local) == nullptr) return std::nullopt;
  const std::int64_t year = static_cast<std::int64_t>(local.tm_year) + 1900;
  // Checked before the cast below, since chrono's year covers only -32767 to 32767.
  if (year < static_cast<int>(std::chrono::year::min()) || year > static_cast<int>(std::chrono::year::max())) {
    return std::nullopt;
  }
  const auto ymd = std::chrono::year_month_day(std::chrono::year(static_cast<int>(year)),
                                               std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                               std::chrono::day(static_cast<unsigned>(local.tm_mday)));
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

std::chrono::year_month_day today() {
  const auto date = local_date(std::time(nullptr));
  return date.value_or(std::chrono::year_month_day(std::chrono::year(1970), std::chrono::January, std::chrono::day(1)));
}

}  // namespace tarlumen::app::platform::time
