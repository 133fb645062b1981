// The time values (Day, Month, TimeOfDay, Stamp), their naive arithmetic and
// their display formats.
//
// Every value is a wall time of the one zone the product lives in; no offset is
// ever stored. Arithmetic reads a Day or Stamp as if its calendar fields were
// UTC, so a day always has 24 hours and a daylight-saving change never moves a
// wall time. Functions that take a "Day or Stamp" and work in whole days use
// only its first 10 characters.
//
// A function that cannot read its input, or whose result would lie outside the
// range the front end's dates can hold (±8.64e15 ms), returns nullopt.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace folian::time {

constexpr std::int64_t kMsPerMinute = 60'000;
constexpr std::int64_t kMsPerDay = 86'400'000;
// The largest distance from the epoch a date of the front end can hold.
constexpr std::int64_t kMaxMs = 8'640'000'000'000'000;

inline constexpr std::array<std::string_view, 7> kWeekdayShort = {"Sun", "Mon", "Tue", "Wed",
                                                                  "Thu", "Fri", "Sat"};
inline constexpr std::array<std::string_view, 7> kWeekdayLong = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
inline constexpr std::array<std::string_view, 12> kMonthShort = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
inline constexpr std::array<std::string_view, 12> kMonthLong = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Calendar fields of a naive moment.
struct CivilTime {
  std::int64_t year = 1970;
  int month = 1;  // 1 … 12
  int day = 1;    // 1 … 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar; a
// month outside 1 … 12 or a day past the month's end carries over.
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day);
CivilTime civilFromMs(std::int64_t ms);

// "YYYY-MM-DD": the year zero-padded to 4 digits (a sign before a negative one).
std::string makeDay(std::int64_t year, std::int64_t month, std::int64_t day);

// Naive milliseconds of YYYY-MM-DD, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS ("T"
// or a space before the time); fields past their range carry over (2026-02-30
// is 2026-03-02). nullopt for any other text.
std::optional<std::int64_t> parseStamp(std::string_view text);

// The 19-character Stamp of naive milliseconds; a year outside 0 … 9999 is
// written with a sign and six digits. nullopt beyond ±kMaxMs.
std::optional<std::string> formatStamp(std::int64_t ms);

// True only for YYYY-MM-DD naming a real day (2026-02-30 is false).
bool isDay(std::string_view text);
// True for HH:MM with an hour 00 … 23 and a minute 00 … 59.
bool isTimeOfDay(std::string_view text);

std::optional<std::string> addDays(std::string_view dayOrStamp, std::int64_t n);
// The Stamp n minutes later; a Day counts as its midnight.
std::optional<std::string> addMinutes(std::string_view dayOrStamp, std::int64_t n);
// Whole days from a to b (b − a).
std::optional<std::int64_t> daysBetween(std::string_view a, std::string_view b);
// 0 (Sunday) … 6 (Saturday).
std::optional<int> weekdayOf(std::string_view day);
// The Monday of the day's week (a Sunday belongs to the week begun six days before).
std::optional<std::string> weekStart(std::string_view day);
std::optional<std::string> monthStart(std::string_view day);
// The same day n months later, clamped to the target month's last day.
std::optional<std::string> addMonths(std::string_view day, std::int64_t n);
// Hours × 60 + minutes of "H:M"; a missing or unreadable part counts 0.
double minutesOf(std::string_view time);
// HH:MM of minutes, rounded and clamped to 00:00 … 23:59.
std::string timeOf(double minutes);

// Display formats. `ref` is usually today; an absent ref shows the year.
// "5. 3." (ref in the same year) or "5. 3. 2026".
std::optional<std::string> shortDate(std::string_view day,
                                     std::optional<std::string_view> ref = std::nullopt);
// "Thu 5. 3."
std::optional<std::string> weekdayDate(std::string_view day,
                                       std::optional<std::string_view> ref = std::nullopt);
// "3.–5. 3. 2026", "28. 2.–2. 3.", "30. 12. 2026–2. 1. 2027".
std::optional<std::string> rangeLabel(std::string_view start, std::string_view end,
                                      std::optional<std::string_view> ref = std::nullopt);
// "today", a short weekday for 1 … 6 days before today, else shortDate.
std::optional<std::string> relativePast(std::string_view dayOrStamp, std::string_view today);
// "Today", "Tomorrow", a short weekday for 2 … 6 days ahead, else weekdayDate;
// then the time. Without a day: the time, or "".
std::optional<std::string> dayTimeLabel(std::optional<std::string_view> day,
                                        std::optional<std::string_view> time,
                                        std::string_view today);
// "Mar", or "Mar 2027" when ref is absent or in another year.
std::optional<std::string> monthLabel(std::string_view dayOrMonth,
                                      std::optional<std::string_view> ref = std::nullopt);
// "Thu 5 Mar"
std::optional<std::string> dayMonthLabel(std::string_view day);
// "Thursday, 5 March 2026"
std::optional<std::string> longDate(std::string_view day);
// "45 min", "1 h", "1,5 h".
std::string durationLabel(double minutes);

// A number as the front end prints it (String(n)): shortest round trip, no
// ".0", exponent from 1e21 and below 1e-6.
std::string numberText(double n);

}  // namespace folian::time
