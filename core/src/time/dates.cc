/*
 * Calendar arithmetic on naive milliseconds from 1970-01-01 with no time zone, and the strings
 * built on it: a Day "YYYY-MM-DD", a Stamp "YYYY-MM-DDTHH:MM:SS" and display labels. Text is read
 * by parseStamp into milliseconds, taken apart by civilFromMs or shifted, and written back by
 * makeDay or formatStamp; daysFromCivil and civilFromMs are the two directions of the date
 * conversion the rest relies on. Unreadable input gives nullopt, and isDay rejects dates that
 * parse only by rolling over.
 */
#include "folian/time/dates.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace folian::time {
namespace {

// Division rounded toward negative infinity, needed for dates before 1970: floorDiv(-1, 7) is -1
// where a / b gives 0.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The number written by `count` ASCII digits at `pos`, or -1.
int digitsAt(std::string_view s, std::size_t pos, std::size_t count) {
  if (pos + count > s.size()) return -1;
  int n = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (!isAsciiDigit(s[i])) return -1;
    n = n * 10 + (s[i] - '0');
  }
  return n;
}

// Pads the magnitude and puts the sign in front: -5 at width 4 is "-0005"; longer numbers are
// written in full.
void appendPadded(std::string& out, std::int64_t n, int width) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  if (n < 0) out.push_back('-');
  for (int i = static_cast<int>(digits.size()); i < width; ++i) out.push_back('0');
  out += digits;
}

bool leapYear(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(std::int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

// Naive milliseconds of the first 10 characters (the day) of a Day or Stamp.
std::optional<std::int64_t> dayMs(std::string_view text) { return parseStamp(text.substr(0, 10)); }

std::optional<CivilTime> civilOfDay(std::string_view text) {
  auto ms = dayMs(text);
  if (!ms) return std::nullopt;
  return civilFromMs(*ms);
}

// Year and month of "YYYY-MM…" (a Month, Day or Stamp).
std::optional<CivilTime> civilOfMonth(std::string_view text) {
  if (text.size() < 7) return std::nullopt;
  std::string day(text.substr(0, 7));
  day += "-01";
  return civilOfDay(day);
}

std::optional<std::string> dayOfMs(std::int64_t ms) {
  auto stamp = formatStamp(ms);
  if (!stamp) return std::nullopt;
  return stamp->substr(0, 10);
}

std::string dayMonthNumbers(const CivilTime& c) {
  return std::to_string(c.day) + ". " + std::to_string(c.month) + ".";
}

// The JavaScript Number() reading of one part of a time: blank is 0, anything
// unreadable is NaN.
double jsNumberOf(std::string_view part) {
  std::size_t b = 0, e = part.size();
  while (b < e && (part[b] == ' ' || part[b] == '\t')) ++b;
  while (e > b && (part[e - 1] == ' ' || part[e - 1] == '\t')) --e;
  part = part.substr(b, e - b);
  if (part.empty()) return 0;
  std::size_t i = 0;
  // Only an optional sign, digits and at most one dot, with at least one digit, reach strtod: "7",
  // "-1.5" and ".5" are read, while "1e3", "0x10" and a lone "+" give NaN.
  if (part[0] == '+' || part[0] == '-') ++i;
  bool digits = false, dot = false;
  for (std::size_t k = i; k < part.size(); ++k) {
    if (isAsciiDigit(part[k])) {
      digits = true;
    } else if (part[k] == '.' && !dot) {
      dot = true;
    } else {
      return NAN;
    }
  }
  if (!digits) return NAN;
  std::string copy(part);
  return std::strtod(copy.c_str(), nullptr);
}

}  // namespace

// Day number counted from 1970-01-01 as day 0. The month is first folded into 1–12 by whole years,
// so month 13 of 2025 is January 2026; the year is then counted from March so the leap day falls
// at its end, and 400-year eras of 146097 days found with floorDiv also cover years before 1970.
// The day is added linearly, so 31 April lands on 1 May, which isDay detects.
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  year += floorDiv(month - 1, 12);
  std::int64_t m = month - 1 - floorDiv(month - 1, 12) * 12 + 1;
  std::int64_t y = m <= 2 ? year - 1 : year;
  std::int64_t era = floorDiv(y, 400);
  std::int64_t yoe = y - era * 400;
  std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + (day - 1);
}

// Inverse of daysFromCivil plus the time of day; floorDiv keeps rest within one day for negative
// input, so -1 ms is 1969-12-31 at 23:59:59.
CivilTime civilFromMs(std::int64_t ms) {
  std::int64_t days = floorDiv(ms, kMsPerDay);
  std::int64_t rest = ms - days * kMsPerDay;
  std::int64_t z = days + 719468;
  std::int64_t era = floorDiv(z, 146097);
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  CivilTime c;
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  c.year = yoe + era * 400 + (c.month <= 2 ? 1 : 0);
  c.hour = static_cast<int>(rest / 3'600'000);
  c.minute = static_cast<int>(rest / 60'000 % 60);
  c.second = static_cast<int>(rest / 1000 % 60);
  return c;
}

std::string makeDay(std::int64_t year, std::int64_t month, std::int64_t day) {
  std::string out;
  appendPadded(out, year, 4);
  out.push_back('-');
  appendPadded(out, month, 2);
  out.push_back('-');
  appendPadded(out, day, 2);
  return out;
}

// Takes lengths 10, 16 and 19 with 'T' or a space before the time. Field ranges are not checked;
// out-of-range values roll over through daysFromCivil and the sum, so "2026-02-30" gives the
// milliseconds of 2026-03-02.
std::optional<std::int64_t> parseStamp(std::string_view s) {
  if (s.size() != 10 && s.size() != 16 && s.size() != 19) return std::nullopt;
  int y = digitsAt(s, 0, 4), mo = digitsAt(s, 5, 2), d = digitsAt(s, 8, 2);
  if (y < 0 || mo < 0 || d < 0 || s[4] != '-' || s[7] != '-') return std::nullopt;
  int h = 0, mi = 0, sec = 0;
  if (s.size() > 10) {
    if (s[10] != 'T' && s[10] != ' ') return std::nullopt;
    h = digitsAt(s, 11, 2);
    mi = digitsAt(s, 14, 2);
    if (h < 0 || mi < 0 || s[13] != ':') return std::nullopt;
    if (s.size() == 19) {
      sec = digitsAt(s, 17, 2);
      if (sec < 0 || s[16] != ':') return std::nullopt;
    }
  }
  return daysFromCivil(y, mo, d) * kMsPerDay + h * 3'600'000LL + mi * kMsPerMinute + sec * 1000LL;
}

std::optional<std::string> formatStamp(std::int64_t ms) {
  if (ms > kMaxMs || ms < -kMaxMs) return std::nullopt;
  CivilTime c = civilFromMs(ms);
  if (c.year < 0 || c.year > 9999) return std::nullopt;
  std::string out = makeDay(c.year, c.month, c.day);
  out.push_back('T');
  appendPadded(out, c.hour, 2);
  out.push_back(':');
  appendPadded(out, c.minute, 2);
  out.push_back(':');
  appendPadded(out, c.second, 2);
  return out;
}

// Valid only when formatting the parsed value gives back the same ten characters, which rejects
// rolled-over dates like 2026-02-30 or 2026-13-01.
bool isDay(std::string_view text) {
  if (text.size() != 10) return false;
  auto ms = parseStamp(text);
  if (!ms) return false;
  auto back = dayOfMs(*ms);
  return back && *back == text;
}

bool isTimeOfDay(std::string_view text) {
  if (text.size() != 5 || text[2] != ':') return false;
  int h = digitsAt(text, 0, 2), m = digitsAt(text, 3, 2);
  return h >= 0 && h <= 23 && m >= 0 && m <= 59;
}

// Only the first ten characters are read, so a stamp's time is dropped; the bound on n keeps n *
// kMsPerDay far from overflow, and a result outside formatStamp's years gives nullopt.
std::optional<std::string> addDays(std::string_view dayOrStamp, std::int64_t n) {
  auto ms = dayMs(dayOrStamp);
  if (!ms || n > 200'000'000 || n < -200'000'000) return std::nullopt;
  return dayOfMs(*ms + n * kMsPerDay);
}

std::optional<std::string> addMinutes(std::string_view dayOrStamp, std::int64_t n) {
  auto ms = parseStamp(dayOrStamp);
  if (!ms || n > 150'000'000'000 || n < -150'000'000'000) return std::nullopt;
  return formatStamp(*ms + n * kMsPerMinute);
}

// Whole days from a to b, positive when b is later; both are midnight values, so 2026-02-27 to
// 2026-03-02 gives 3.
std::optional<std::int64_t> daysBetween(std::string_view a, std::string_view b) {
  auto ma = dayMs(a), mb = dayMs(b);
  if (!ma || !mb) return std::nullopt;
  return static_cast<std::int64_t>(std::floor(static_cast<double>(*mb - *ma) / kMsPerDay + 0.5));
}

// 0 is Sunday: day 0, 1970-01-01, was a Thursday, hence the +4, and floorDiv keeps earlier days
// within 0–6.
std::optional<int> weekdayOf(std::string_view day) {
  auto ms = dayMs(day);
  if (!ms) return std::nullopt;
  std::int64_t days = floorDiv(*ms, kMsPerDay);
  return static_cast<int>(days + 4 - floorDiv(days + 4, 7) * 7);
}

std::optional<std::string> weekStart(std::string_view day) {
  auto wd = weekdayOf(day);
  if (!wd) return std::nullopt;
  // Steps back to Monday: (wd + 6) % 7 is 6 days on a Sunday and 0 on a Monday.
  return addDays(day, -((*wd + 6) % 7));
}

std::optional<std::string> monthStart(std::string_view day) {
  auto c = civilOfDay(day);
  if (!c) return std::nullopt;
  return makeDay(c->year, c->month, 1);
}

// Counts months from year 0 so the carry is a floor division, then clamps the day to the target
// month: 2026-01-31 plus one month is 2026-02-28.
std::optional<std::string> addMonths(std::string_view day, std::int64_t n) {
  auto c = civilOfDay(day);
  if (!c || n > 1'200'000 || n < -1'200'000) return std::nullopt;
  std::int64_t total = c->year * 12 + (c->month - 1) + n;
  std::int64_t year = floorDiv(total, 12);
  int month = static_cast<int>(total - year * 12 + 1);
  if (year < 0 || year > 9999) return std::nullopt;
  int last = daysInMonth(year, month);
  return makeDay(year, month, c->day < last ? c->day : last);
}

// Reads the first two colon-separated parts, an unreadable part counting as 0: "9:30" is 570, "7"
// is 420, "9:30:15" is 570 and "x:15" is 15.
double minutesOf(std::string_view time) {
  std::size_t colon = time.find(':');
  std::string_view hours = time.substr(0, colon);
  std::string_view minutes;
  if (colon != std::string_view::npos) {
    minutes = time.substr(colon + 1);
    minutes = minutes.substr(0, minutes.find(':'));
  }
  double h = jsNumberOf(hours), m = jsNumberOf(minutes);
  if (std::isnan(h)) h = 0;
  if (std::isnan(m)) m = 0;
  return h * 60 + m;
}

// Rounds half up, then clamps to the day: 90.4 gives "01:30", -5 and NaN give "00:00", 2000 gives
// "23:59".
std::string timeOf(double minutes) {
  double r = std::isnan(minutes) ? 0 : std::floor(minutes + 0.5);
  int total = r < 0 ? 0 : r > 1439 ? 1439 : static_cast<int>(r);
  std::string out;
  appendPadded(out, total / 60, 2);
  out.push_back(':');
  appendPadded(out, total % 60, 2);
  return out;
}

// "D. M." plus the year unless ref lies in the same year: 2026-03-05 is "5. 3. 2026", or "5. 3."
// with a 2026 ref; an unreadable ref gives nullopt.
std::optional<std::string> shortDate(std::string_view day, std::optional<std::string_view> ref) {
  auto c = civilOfDay(day);
  if (!c) return std::nullopt;
  std::string out = dayMonthNumbers(*c);
  if (ref) {
    auto r = civilOfDay(*ref);
    if (!r) return std::nullopt;
    if (r->year == c->year) return out;
  }
  return out + " " + std::to_string(c->year);
}

std::optional<std::string> weekdayDate(std::string_view day, std::optional<std::string_view> ref) {
  auto wd = weekdayOf(day);
  auto date = shortDate(day, ref);
  if (!wd || !date) return std::nullopt;
  return std::string(kWeekdayShort[*wd]) + " " + *date;
}

// Across years both ends carry their year; within one month the first day stands alone, as in
// "3.–7. 3.", otherwise "28. 2.–3. 3.", and the end's year is dropped when ref shares it.
std::optional<std::string> rangeLabel(std::string_view start, std::string_view end,
                                      std::optional<std::string_view> ref) {
  auto a = civilOfDay(start), b = civilOfDay(end);
  if (!a || !b) return std::nullopt;
  if (a->year != b->year) {
    return *shortDate(start) + "–" + *shortDate(end);
  }
  std::string out = a->month == b->month ? std::to_string(a->day) + ".–" + dayMonthNumbers(*b)
                                         : dayMonthNumbers(*a) + "–" + dayMonthNumbers(*b);
  if (ref) {
    auto r = civilOfDay(*ref);
    if (!r) return std::nullopt;
    if (r->year == b->year) return out;
  }
  return out + " " + std::to_string(b->year);
}

// n counts from the day to today: 0 is "today", 1 to 6 days ago give the short weekday name, and
// older or future days fall back to shortDate with today as reference.
std::optional<std::string> relativePast(std::string_view dayOrStamp, std::string_view today) {
  std::string_view day = dayOrStamp.substr(0, 10);
  auto n = daysBetween(day, today);
  auto wd = weekdayOf(day);
  if (!n || !wd) return std::nullopt;
  if (*n == 0) return std::string("today");
  if (*n >= 1 && *n <= 6) return std::string(kWeekdayShort[*wd]);
  return shortDate(day, today);
}

// n counts from today to the day, so only 0 to 6 days ahead get short words; past days and days a
// week or more away get weekday and date, and with no day the time text, possibly empty, comes
// back alone.
std::optional<std::string> dayTimeLabel(std::optional<std::string_view> day,
                                        std::optional<std::string_view> time,
                                        std::string_view today) {
  std::string timeText = time ? std::string(*time) : "";
  if (!day || day->empty()) return timeText;
  auto n = daysBetween(today, *day);
  auto wd = weekdayOf(*day);
  if (!n || !wd) return std::nullopt;
  std::string out;
  if (*n == 0) {
    out = "Today";
  } else if (*n == 1) {
    out = "Tomorrow";
  } else if (*n >= 2 && *n <= 6) {
    out = kWeekdayShort[*wd];
  } else {
    auto date = weekdayDate(*day, today);
    if (!date) return std::nullopt;
    out = *date;
  }
  if (!timeText.empty()) out += " " + timeText;
  return out;
}

std::optional<std::string> monthLabel(std::string_view dayOrMonth,
                                      std::optional<std::string_view> ref) {
  auto c = civilOfMonth(dayOrMonth);
  if (!c) return std::nullopt;
  std::string out(kMonthShort[c->month - 1]);
  if (ref) {
    auto r = civilOfMonth(*ref);
    if (!r) return std::nullopt;
    if (r->year == c->year) return out;
  }
  return out + " " + std::to_string(c->year);
}

std::optional<std::string> dayMonthLabel(std::string_view day) {
  auto c = civilOfDay(day);
  auto wd = weekdayOf(day);
  if (!c || !wd) return std::nullopt;
  return std::string(kWeekdayShort[*wd]) + " " + std::to_string(c->day) + " " +
         std::string(kMonthShort[c->month - 1]);
}

std::optional<std::string> longDate(std::string_view day) {
  auto c = civilOfDay(day);
  auto wd = weekdayOf(day);
  if (!c || !wd) return std::nullopt;
  return std::string(kWeekdayLong[*wd]) + ", " + std::to_string(c->day) + " " +
         std::string(kMonthLong[c->month - 1]) + " " + std::to_string(c->year);
}

// Hours use a decimal comma: 90 minutes is "1,5 h", 60 is "1 h" and 45 is "45 min".
std::string durationLabel(double minutes) {
  if (minutes < 60) return numberText(minutes) + " min";
  std::string hours = numberText(minutes / 60);
  for (char& c : hours)
    if (c == '.') c = ',';
  return hours + " h";
}

std::string numberText(double n) {
  if (std::isnan(n)) return "NaN";
  if (std::isinf(n)) return n < 0 ? "-Infinity" : "Infinity";
  if (n == 0) return "0";
  char buf[64];
  // Without a precision, to_chars gives the shortest digits that read back as n, e.g. 1500 as
  // "1.5e+03"; its digits "15" and exponent 3 are placed below.
  auto res = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  std::string out;
  if (sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  std::size_t ePos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, ePos))
    if (c != '.') digits.push_back(c);
  int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());
  int k = static_cast<int>(digits.size());
  int point = exponent + 1;  // digits before the decimal point
  // Whole values up to 21 digits get trailing zeros (1500), others with the point inside the
  // digits are split (1.5), values from 1e-6 get leading zeros (0.001), and the rest use exponent
  // form, e.g. "1e+21" and "1e-7".
  if (k <= point && point <= 21) {
    out += digits + std::string(static_cast<std::size_t>(point - k), '0');
  } else if (0 < point && point <= 21) {
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." +
           digits.substr(static_cast<std::size_t>(point));
  } else if (-6 < point && point <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else {
    out += digits.substr(0, 1);
    if (k > 1) out += "." + digits.substr(1);
    out += exponent < 0 ? "e-" : "e+";
    out += std::to_string(exponent < 0 ? -exponent : exponent);
  }
  return out;
}

}  // namespace folian::time
