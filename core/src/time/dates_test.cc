/*
 * Tests the calendar helpers from dates.h and dateparse.h by checking them against each other and
 * against fixed expected values. One test walks every day of 800 years and cross-checks
 * daysFromCivil, civilFromMs, makeDay, isDay and weekdayOf. Others check that stamps round-trip
 * and carry overflowing fields, that arithmetic past either end of the year range gives nullopt,
 * how numberText prints numbers, and that weekday words resolve to the next matching day. The
 * tests are independent; the first takes its weekday baseline from weekdayOf of its start day.
 */
#include "folian/time/dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "folian/time/dateparse.h"

namespace folian::time {
namespace {

// Walks the calendar day by day from 1600 to 2400 and checks every day
// against the closed-form conversions and the Day forms built on them.
TEST(Calendar, EveryDayFrom1600To2400RoundTrips) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // n is the expected day number and is advanced once per day, so consecutive days must map to
  // consecutive integers.
  std::int64_t n = daysFromCivil(1600, 1, 1);
  int weekday = *weekdayOf("1600-01-01");
  for (int y = 1600; y < 2400; ++y) {
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    for (int m = 1; m <= 12; ++m) {
      int last = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
      for (int d = 1; d <= last; ++d, ++n) {
        ASSERT_EQ(daysFromCivil(y, m, d), n) << y << "-" << m << "-" << d;
        // 45'296'000 ms is 43,200,000 + 2,040,000 + 56,000, which is 12 h, 34 min and 56 s. This
        // checks the time fields as well, and the date must not drift into the next day.
        CivilTime c = civilFromMs(n * kMsPerDay + 45'296'000);  // 12:34:56
        ASSERT_TRUE(c.year == y && c.month == m && c.day == d && c.hour == 12 && c.minute == 34 &&
                    c.second == 56)
            << y << "-" << m << "-" << d;
        // The string forms are checked only on the first and last day of each month, where an
        // off-by-one in month length would show.
        if (d == last || d == 1) {
          std::string day = makeDay(y, m, d);
          EXPECT_TRUE(isDay(day)) << day;
          // The expected weekday is the start weekday plus the days elapsed, mod 7. For example, 8
          // days after a Saturday (6) gives (6 + 8) % 7 = 0.
          EXPECT_EQ(weekdayOf(day), (weekday + (n - daysFromCivil(1600, 1, 1))) % 7) << day;
        }
      }
      // The day after the month's last day must be rejected, for example 2023-02-29 or 2024-02-30.
      EXPECT_FALSE(isDay(makeDay(y, m, last + 1))) << y << "-" << m;
    }
  }
}

TEST(Calendar, StampsRoundTripAndOverflowCarries) {
  for (std::string_view stamp : {"2026-03-29T02:30:00", "0000-01-01T00:00:00",
                                 "9999-12-31T23:59:59", "1969-12-31T23:59:59"}) {
    auto ms = parseStamp(stamp);
    ASSERT_TRUE(ms.has_value()) << stamp;
    EXPECT_EQ(formatStamp(*ms), std::string(stamp));
  }
  // February 2026 has 28 days, so day 30 is two days past its end and carries to 03-02.
  EXPECT_EQ(formatStamp(*parseStamp("2026-02-30")), "2026-03-02T00:00:00");
  // 24:00 is read as midnight of the next day, which here also carries into the next year.
  EXPECT_EQ(formatStamp(*parseStamp("2026-12-31T24:00")), "2027-01-01T00:00:00");
  // One millisecond before year 0000, or one second after the last second of 9999, falls outside
  // what formatStamp will print.
  EXPECT_EQ(formatStamp(*parseStamp("0000-01-01") - 1), std::nullopt);
  EXPECT_EQ(formatStamp(*parseStamp("9999-12-31T23:59:59") + 1000), std::nullopt);
  EXPECT_EQ(formatStamp(std::numeric_limits<std::int64_t>::min()), std::nullopt);
}

TEST(Calendar, ArithmeticAtTheEndsOfTheRangeGivesNothing) {
  EXPECT_EQ(addDays("0000-01-01", -1), std::nullopt);
  EXPECT_EQ(addDays("2026-01-01", std::numeric_limits<std::int64_t>::max()), std::nullopt);
  EXPECT_EQ(addMinutes("2026-01-01", std::numeric_limits<std::int64_t>::min()), std::nullopt);
  EXPECT_EQ(addMonths("9999-12-31", 1), std::nullopt);
  EXPECT_EQ(addMonths("0000-01-31", -1), std::nullopt);
  EXPECT_EQ(addMonths("2026-01-31", std::numeric_limits<std::int64_t>::max()), std::nullopt);
  // Non-finite inputs are clamped rather than rejected: NaN gives the start of the day and
  // infinity the last minute.
  EXPECT_EQ(timeOf(std::nan("")), "00:00");
  EXPECT_EQ(timeOf(std::numeric_limits<double>::infinity()), "23:59");
}

// The cases cover negative zero printed as "0", the switch to exponent form at 1e21 and below
// 1e-6, and the shortest digits that round-trip, as with 0.1 + 0.2.
TEST(NumberText, PrintsNumbersAsTheFrontEndDoes) {
  struct Case {
    double n;
    const char* text;
  };
  for (const Case& c :
       std::initializer_list<Case>{{1.5, "1.5"},
                                   {100.0 / 60, "1.6666666666666667"},
                                   {-0.0, "0"},
                                   {-60, "-60"},
                                   {1e21, "1e+21"},
                                   {123456789012345680000.0, "123456789012345680000"},
                                   {0.000001, "0.000001"},
                                   {1e-7, "1e-7"},
                                   {-2.5e-8, "-2.5e-8"},
                                   {6e21, "6e+21"},
                                   {0.1 + 0.2, "0.30000000000000004"}})
    EXPECT_EQ(numberText(c.n), c.text) << c.text;
}

// Each weekday word, typed on each day of a week, names the first such
// weekday strictly after that day.
TEST(WeekdayWords, NameTheNextSuchDayFromEveryDayOfTheWeek) {
  // The word at index k must resolve to weekday k, with 0 being Sunday; the words mix languages
  // and letter case.
  const char* words[] = {"nedelja", "pon", "tuesday", "sre", "CET", "Petek", "sat"};
  for (int start = 0; start < 7; ++start) {
    std::string today = *addDays("2026-12-27", start);  // a Sunday, then the week over the year end
    for (int index = 0; index < 7; ++index) {
      auto day = parseDay(words[index], today);
      ASSERT_TRUE(day.has_value());
      auto ahead = daysBetween(today, *day);
      EXPECT_TRUE(*ahead >= 1 && *ahead <= 7) << words[index] << " on " << today;
      EXPECT_EQ(weekdayOf(*day), index) << words[index] << " on " << today;
    }
  }
}

}  // namespace
}  // namespace folian::time
