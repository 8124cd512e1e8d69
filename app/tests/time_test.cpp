// Day numbers of calendar dates, and local dates under a set time zone.
#include "platform/time.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::app::platform::time {
namespace {

using namespace std::chrono;

// Sets TZ for one test and restores it afterwards.
class ScopedTimeZone {
 public:
  // The old value is copied into a string before setenv runs, because the pointer from getenv may
  // not survive that call.
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  // Empty when TZ was not set at all, which differs from TZ set to an empty string; the destructor
  // then unsets it.
  std::optional<std::string> previous_;
};

TEST(DayNumber, DaysSince1970WhateverTheTimeZone) {
  struct Case {
    year_month_day date;
    std::int32_t day;
  };
  // Days before 1970 are negative. 2000 had a leap day, so 29 February is 11016 and 1 March is
  // 11017.
  const Case cases[] = {
      {1970y / January / 1d, 0},    {1969y / December / 31d, -1},   {2000y / March / 1d, 11017},
      {2024y / February / 29d, 19782}, {2000y / February / 29d, 11016}, {1900y / March / 1d, -25508},
      {1600y / January / 1d, -135140},
  };
  // POSIX zone strings give the offset with its sign reversed: "<+14>-14" is 14 hours ahead of UTC
  // and "<-12>12" is 12 hours behind.
  for (const char* tz : {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "<+14>-14", "<-12>12"}) {
    ScopedTimeZone zone(tz);
    for (const auto& c : cases) {
      EXPECT_EQ(day_number(c.date), c.day) << tz << " " << static_cast<int>(c.date.year());
    }
  }
}

TEST(DayNumber, InvalidDateLogsAndGivesZero) {
  tarlumen::testing::LogCapture capture;
  // year_month_day can hold impossible dates, so day_number has to detect them. Its 0 is also the
  // number of 1970-01-01, and only the log record tells the two apart.
  EXPECT_EQ(day_number(2023y / February / 29d), 0);
  EXPECT_EQ(day_number(year_month_day(2024y, month(13), 1d)), 0);
  const auto records = capture.with_message("calendar date is out of range");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, log::Level::Error);
  EXPECT_EQ(records[0].target, "tarlumen_app::time");
  EXPECT_TRUE(records[0].fields.empty());
  EXPECT_EQ(day_number(2024y / December / 31d), 20088);
}

TEST(DaysFromCivil, RefusesDaysOutsideTheMonthAndThe32BitRange) {
  EXPECT_EQ(days_from_civil(2024, 2, 29), 19782);
  EXPECT_FALSE(days_from_civil(2023, 2, 29));
  EXPECT_FALSE(days_from_civil(2024, 4, 31));
  EXPECT_FALSE(days_from_civil(2024, 1, 0));
  EXPECT_FALSE(days_from_civil(2024, 0, 1));
  // 11 July 5881580 is the last day whose number fits 32 bits; the day after must be refused, not
  // wrapped.
  EXPECT_EQ(days_from_civil(5881580, 7, 11), 2147483647);
  EXPECT_FALSE(days_from_civil(5881580, 7, 12));
  // The smallest 32-bit value is written as a subtraction because 2147483648 itself does not fit
  // an int.
  EXPECT_EQ(days_from_civil(-5877641, 6, 23), -2147483647 - 1);
  EXPECT_FALSE(days_from_civil(-5877641, 6, 22));
}

TEST(LocalDate, FollowsTheProcessTimeZone) {
  const std::time_t epoch = 0;
  {
    ScopedTimeZone zone("UTC0");
    ASSERT_TRUE(local_date(epoch));
    EXPECT_EQ(day_number(*local_date(epoch)), 0);
  }
  {
    ScopedTimeZone zone("EST5");  // 1969-12-31 19:00 local
    EXPECT_EQ(day_number(*local_date(epoch)), -1);
  }
  {
    ScopedTimeZone zone("<+14>-14");  // 1970-01-01 14:00 local
    // Ten hours after the epoch is 24:00 at +14, the first moment of 2 January, hence day 1.
    EXPECT_EQ(day_number(*local_date(epoch + 10 * 3600)), 1);
  }
}

}  // namespace
}  // namespace tarlumen::app::platform::time
