// Calendar days: the number of days since 1970-01-01 of a date, and today's local date.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>

namespace tarlumen::app::platform::time {

// Days from 1970-01-01 (proleptic Gregorian) to the date; none for an invalid date or a
// result outside the signed 32-bit range.
std::optional<std::int32_t> days_from_civil(std::int64_t year, unsigned month, unsigned day);

// The day number of a calendar date; 0 (and an error log) when it has none.
std::int32_t day_number(std::chrono::year_month_day date);

// The local calendar date of a Unix time, by the process's time zone; none when the system
// cannot convert it.
std::optional<std::chrono::year_month_day> local_date(std::time_t unix_seconds);

// Today's local date (1970-01-01 should the clock be unusable).
std::chrono::year_month_day today();

}  // namespace tarlumen::app::platform::time
