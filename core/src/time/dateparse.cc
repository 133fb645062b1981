/*
 * Reads short typed dates and times into canonical strings: parseDay gives a "YYYY-MM-DD" day,
 * parseMonth a "YYYY-MM" month and parseTime an "HH:MM" time, each nullopt when no accepted form
 * fits. Input is decoded to UTF-32 and trimmed, and for days and months lowercased, then tried
 * against keywords, the weekday and month word tables and digit patterns in a fixed order, the
 * first match winning. Forms without a year are completed from today, whose first ten characters
 * are read, or from options.near when parseDay is given one.
 */
#include "folian/time/dateparse.h"

#include <utility>

#include "folian/time/dates.h"
#include "folian/unicode.h"
#include "time/scan.h"

namespace folian::time {
namespace {

using scan::digitRun;
using scan::digitsValue;
using scan::isDigit;
using scan::skipSpace;

// One spelling of a weekday or month with its number: weekdays run 0 for Sunday to 6 for Saturday,
// matching weekdayOf, and months 1 to 12.
struct Word {
  std::u32string_view word;
  int index;
};

constexpr Word kWeekdayWords[] = {
    {U"sun", 0},      {U"sunday", 0}, {U"ned", 0},        {U"nedelja", 0}, {U"mon", 1},
    {U"monday", 1},   {U"pon", 1},    {U"ponedeljek", 1}, {U"tue", 2},     {U"tues", 2},
    {U"tuesday", 2},  {U"tor", 2},    {U"torek", 2},      {U"wed", 3},     {U"wednesday", 3},
    {U"sre", 3},      {U"sreda", 3},  {U"thu", 4},        {U"thur", 4},    {U"thurs", 4},
    {U"thursday", 4}, {U"čet", 4},    {U"cet", 4},        {U"četrtek", 4}, {U"cetrtek", 4},
    {U"fri", 5},      {U"friday", 5}, {U"pet", 5},        {U"petek", 5},   {U"sat", 6},
    {U"saturday", 6}, {U"sob", 6},    {U"sobota", 6},
};

constexpr Word kMonthWords[] = {
    {U"jan", 1},       {U"january", 1},   {U"januar", 1},   {U"feb", 2},       {U"february", 2},
    {U"februar", 2},   {U"mar", 3},       {U"march", 3},    {U"marec", 3},     {U"apr", 4},
    {U"april", 4},     {U"may", 5},       {U"maj", 5},      {U"jun", 6},       {U"june", 6},
    {U"junij", 6},     {U"jul", 7},       {U"july", 7},     {U"julij", 7},     {U"aug", 8},
    {U"august", 8},    {U"avg", 8},       {U"avgust", 8},   {U"sep", 9},       {U"sept", 9},
    {U"september", 9}, {U"oct", 10},      {U"october", 10}, {U"okt", 10},      {U"oktober", 10},
    {U"nov", 11},      {U"november", 11}, {U"dec", 12},     {U"december", 12},
};

// Exact match against lowercase entries, so callers lower the word first; a prefix such as "mond"
// is not found.
std::optional<int> weekdayOfWord(std::u32string_view lowered) {
  for (const Word& w : kWeekdayWords)
    if (w.word == lowered) return w.index;
  return std::nullopt;
}

std::optional<int> monthOfWord(std::u32string_view lowered) {
  for (const Word& w : kMonthWords)
    if (w.word == lowered) return w.index;
  return std::nullopt;
}

std::u32string_view trimmed(std::u32string_view t) {
  std::size_t b = skipSpace(t, 0), e = t.size();
  while (e > b && unicode::isWhiteSpace(t[e - 1])) --e;
  return t.substr(b, e - b);
}

bool isYyyyMmDd(std::u32string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!isDigit(t[i])) return false;
  return true;
}

// Day and month with periods: D{1,2} "." \s* D{1,2} "."? (\s* D{4})?
struct DayMonth {
  int day = 0;
  int month = 0;
  std::optional<int> year;
};
// Returns nullopt unless the text is used to its end: "12. 5" gives day 12, month 5 and no year,
// "31.12.2026" gives 31, 12 and 2026, and "1.2.26" fails because a year needs four digits. Day and
// month are not range-checked here.
std::optional<DayMonth> readDayMonth(std::u32string_view t) {
  std::size_t e1 = digitRun(t, 0, 2);
  if (e1 == 0 || e1 >= t.size() || t[e1] != '.') return std::nullopt;
  std::size_t s2 = skipSpace(t, e1 + 1);
  std::size_t e2 = digitRun(t, s2, 2);
  if (e2 == s2) return std::nullopt;
  DayMonth dm{static_cast<int>(digitsValue(t, 0, e1)), static_cast<int>(digitsValue(t, s2, e2)),
              std::nullopt};
  // Try the month with one digit as well when two are followed by a year
  // (the pattern backtracks: "5.32026" is 5. 3. 2026).
  for (std::size_t end2 = e2; end2 > s2; --end2) {
    std::size_t p = end2;
    if (p < t.size() && t[p] == '.') ++p;
    if (p == t.size()) {
      dm.month = static_cast<int>(digitsValue(t, s2, end2));
      return dm;
    }
    std::size_t y = skipSpace(t, p);
    std::size_t ye = digitRun(t, y, 4);
    if (ye - y == 4 && ye == t.size()) {
      dm.month = static_cast<int>(digitsValue(t, s2, end2));
      dm.year = static_cast<int>(digitsValue(t, y, ye));
      return dm;
    }
  }
  return std::nullopt;
}

// The range check comes first so makeDay gets small numbers; the isDay round trip then rejects
// days past the month's end, such as 31.4., and 29.2. outside leap years.
std::optional<std::string> realDay(std::int64_t y, int m, int d) {
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  std::string day = makeDay(y, m, d);
  if (!isDay(day)) return std::nullopt;
  return day;
}

// With near, the near year and its two neighbours are tried and the existing day fewest days away
// wins, ties keeping the earlier try: near 2026-01-05 and "28.12." give 2025-12-28. Without near,
// this year's date is kept unless it lies before today, then next year's: with today 2026-03-10,
// "5.3." gives 2027-03-05, "10.3." gives 2026-03-10.
std::optional<std::string> completeDayMonth(const DayMonth& dm, std::string_view today,
                                            const ParseDayOptions& options) {
  if (dm.year) return realDay(*dm.year, dm.month, dm.day);
  if (options.near) {
    auto nearMs = parseStamp(*options.near);
    if (!nearMs) return std::nullopt;
    std::int64_t year = civilFromMs(*nearMs).year;
    std::optional<std::string> best;
    std::int64_t bestDistance = 0;
    for (std::int64_t y : {year, year - 1, year + 1}) {
      auto candidate = realDay(y, dm.month, dm.day);
      if (!candidate) continue;
      auto between = daysBetween(*options.near, *candidate);
      if (!between) continue;
      std::int64_t distance = *between < 0 ? -*between : *between;
      if (!best || distance < bestDistance) {
        best = candidate;
        bestDistance = distance;
      }
    }
    return best;
  }
  auto todayMs = parseStamp(today.substr(0, 10));
  if (!todayMs) return std::nullopt;
  std::int64_t year = civilFromMs(*todayMs).year;
  auto day = realDay(year, dm.month, dm.day);
  if (!day) return std::nullopt;
  if (*day < today.substr(0, 10)) return realDay(year + 1, dm.month, dm.day);
  return day;
}

}  // namespace

std::optional<int> weekdayIndex(std::string_view word) {
  return weekdayOfWord(scan::lower(unicode::decodeUtf8(word)));
}

std::optional<std::string> parseDay(std::string_view text, std::string_view today,
                                    const ParseDayOptions& options) {
  std::u32string lowered = scan::lower(trimmed(unicode::decodeUtf8(text)));
  std::u32string_view t = lowered;
  if (t.empty()) return std::nullopt;
  if (t == U"today" || t == U"danes" || t == U"tod") return addDays(today, 0);
  if (t == U"tomorrow" || t == U"jutri" || t == U"tmr" || t == U"tom") return addDays(today, 1);
  if (t == U"yesterday" || t == U"včeraj") return addDays(today, -1);
  // Weeks start on Monday, so "next week" is the Monday after the current week's Monday, whatever
  // today's weekday.
  if (t == U"next week") {
    auto monday = weekStart(today);
    if (!monday) return std::nullopt;
    return addDays(*monday, 7);
  }
  // On Saturday or Sunday this is today; otherwise the coming Saturday, e.g. Wednesday (3) plus 3
  // days.
  if (t == U"weekend" || t == U"this weekend") {
    auto wd = weekdayOf(today);
    if (!wd) return std::nullopt;
    return addDays(today, *wd == 0 || *wd == 6 ? 0 : 6 - *wd);
  }
  // A bare weekday name means a day after today: from Friday (5), "mon" (1) is (1 − 5 + 7) % 7 = 3
  // days on, and today's own weekday is 7 days on.
  if (auto index = weekdayOfWord(t)) {
    auto wd = weekdayOf(today);
    if (!wd) return std::nullopt;
    int ahead = (*index - *wd + 7) % 7;
    return addDays(today, ahead == 0 ? 7 : ahead);
  }
  // "+N d" or "+N w" with one to three digits, optional spaces and the unit as the last character,
  // so "+2w" is 14 days on; other text starting with + is rejected.
  if (t[0] == '+') {
    std::size_t e = digitRun(t, 1, 4);
    std::size_t u = skipSpace(t, e);
    if (e > 1 && e - 1 <= 3 && u + 1 == t.size() && (t[u] == 'd' || t[u] == 'w')) {
      std::int64_t n = digitsValue(t, 1, e);
      return addDays(today, t[u] == 'w' ? n * 7 : n);
    }
    return std::nullopt;
  }
  // The shape passes "2026-02-30"; isDay then rejects it.
  if (isYyyyMmDd(t)) {
    std::string day = scan::utf8(t);
    if (isDay(day)) return day;
    return std::nullopt;
  }
  if (auto dm = readDayMonth(t)) return completeDayMonth(*dm, today, options);
  return std::nullopt;
}

std::optional<std::string> parseMonth(std::string_view text, std::string_view today) {
  std::u32string lowered = scan::lower(trimmed(unicode::decodeUtf8(text)));
  std::u32string t;
  // Runs of white space become one space, so the patterns below need to allow only a single ' '.
  for (char32_t c : lowered) {
    if (unicode::isWhiteSpace(c)) {
      if (t.empty() || t.back() != ' ') t.push_back(' ');
    } else {
      t.push_back(c);
    }
  }
  if (t.empty()) return std::nullopt;

  long long month = 0;
  std::optional<long long> year;
  bool matched = false;
  // YYYY-M or YYYY-MM
  if (t.size() >= 6 && digitRun(t, 0, 4) == 4 && t[4] == '-') {
    // The month digits must reach the end: "2026-3" and "2026-03" are March 2026, while
    // "2026-03-01" fits none of the forms.
    std::size_t e = digitRun(t, 5, 2);
    if (e > 5 && e == t.size()) {
      year = digitsValue(t, 0, 4);
      month = digitsValue(t, 5, e);
      matched = true;
    }
  }
  // M or MM, then "." or "/" with optional spaces, then YYYY; or M / M. alone.
  if (!matched) {
    // Accepts "3", "3.", "03/2026" and "3 / 2026"; a number above 12 passes here and fails the
    // range check below.
    std::size_t e = digitRun(t, 0, 2);
    if (e > 0) {
      if (e == t.size() || (e + 1 == t.size() && t[e] == '.')) {
        month = digitsValue(t, 0, e);
        matched = true;
      } else {
        std::size_t p = e < t.size() && t[e] == ' ' ? e + 1 : e;
        if (p < t.size() && (t[p] == '.' || t[p] == '/')) {
          ++p;
          if (p < t.size() && t[p] == ' ') ++p;
          std::size_t ye = digitRun(t, p, 4);
          if (ye - p == 4 && ye == t.size()) {
            month = digitsValue(t, 0, e);
            year = digitsValue(t, p, ye);
            matched = true;
          }
        }
      }
    }
  }
  // A month word with an optional period, then an optional year.
  if (!matched) {
    // Letters a-z plus č, š and ž form the word, which must equal a table entry, as in "maj" or
    // "sept. 2026"; after it only an optional period and then a space with a four-digit year may
    // follow.
    std::size_t e = 0;
    while (e < t.size() &&
           ((t[e] >= 'a' && t[e] <= 'z') || t[e] == U'č' || t[e] == U'š' || t[e] == U'ž'))
      ++e;
    if (e == 0) return std::nullopt;
    std::size_t p = e < t.size() && t[e] == '.' ? e + 1 : e;
    if (p < t.size()) {
      if (t[p] != ' ') return std::nullopt;
      std::size_t ye = digitRun(t, p + 1, 4);
      if (ye - (p + 1) != 4 || ye != t.size()) return std::nullopt;
      year = digitsValue(t, p + 1, ye);
    }
    auto m = monthOfWord(std::u32string_view(t).substr(0, e));
    if (!m) return std::nullopt;
    month = *m;
  }
  if (month < 1 || month > 12) return std::nullopt;
  if (!year) {
    auto todayMs = parseStamp(today.substr(0, 10));
    if (!todayMs) return std::nullopt;
    CivilTime c = civilFromMs(*todayMs);
    // This year's month up to and including next month; later months are last year's.
    long long monthIndex = month - 1, nextIndex = c.month;  // next month, 0-based, may be 12
    // With today in March 2026 nextIndex is 3, so "apr" gives 2026-04 and "may" gives 2025-05; in
    // December nextIndex is 12 and every month stays in this year.
    year = c.year;
    if (nextIndex < 12 && monthIndex > nextIndex) year = c.year - 1;
  }
  return makeDay(*year, month, 1).substr(0, 7);
}

std::optional<std::string> parseTime(std::string_view text) {
  std::u32string decoded = unicode::decodeUtf8(text);
  std::u32string_view t = trimmed(decoded);
  // Hour is one or two digits followed by ':' or '.' with exactly two minute digits, or by a final
  // 'h': "9h" is 09:00 and "9.30" is 09:30, while "930", "9:5" and, since nothing is lowered, "9H"
  // fail.
  std::size_t e = digitRun(t, 0, 2);
  if (e == 0 || e >= t.size()) return std::nullopt;
  int hour = static_cast<int>(digitsValue(t, 0, e));
  int minute = 0;
  if (t[e] == ':' || t[e] == '.') {
    std::size_t me = digitRun(t, e + 1, 2);
    if (me - (e + 1) != 2 || me != t.size()) return std::nullopt;
    minute = static_cast<int>(digitsValue(t, e + 1, me));
  } else if (!(t[e] == 'h' && e + 1 == t.size())) {
    return std::nullopt;
  }
  if (hour > 23 || minute > 59) return std::nullopt;
  return timeOf(hour * 60 + minute);
}

}  // namespace folian::time
