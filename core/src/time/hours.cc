/*
 * Reads a free-text hours line into an HoursEntry made of a number of hours, a date or date range,
 * and the remaining words as a description. parseHours walks the tokens once. The first hours
 * token and the first date or range found are used, and every other token goes into the
 * description. Dates without a year take the year of today, and a single typed date after today is
 * moved back a year. hoursEntryToJson writes the entry and adds dateTo only for ranges.
 */
#include <cmath>

#include "folian/time/dates.h"
#include "folian/time/quick.h"
#include "folian/unicode.h"
#include "time/day_phrase.h"
#include "time/scan.h"

namespace folian::time {
namespace {

using scan::digitRun;
using scan::Token;

// Only these words count as the unit after a separate number; "min" or "d" do not make hours here.
bool isHourWord(std::u32string_view w) {
  return w == U"h" || w == U"ur" || w == U"hour" || w == U"hours";
}

struct Range {
  int from = 0;
  int to = 0;
  std::optional<int> month;
};

// D{1,2} "."? ("-" | "–") D{1,2} "." (D{1,2} "."?)?
std::optional<Range> rangeOf(std::u32string_view t) {
  std::size_t e1 = digitRun(t, 0, 2);
  if (e1 == 0) return std::nullopt;
  std::size_t p = e1 < t.size() && t[e1] == '.' ? e1 + 1 : e1;
  if (p >= t.size() || (t[p] != '-' && t[p] != U'–')) return std::nullopt;
  std::size_t e2 = digitRun(t, p + 1, 2);
  if (e2 == p + 1 || e2 >= t.size() || t[e2] != '.') return std::nullopt;
  Range r{static_cast<int>(scan::digitsValue(t, 0, e1)),
          static_cast<int>(scan::digitsValue(t, p + 1, e2)), std::nullopt};
  std::size_t e3 = digitRun(t, e2 + 1, 2);
  // With no month digits the range is valid only if it ended at the second period.
  if (e3 == e2 + 1) return e3 == t.size() ? std::optional<Range>(r) : std::nullopt;
  std::size_t end = e3 < t.size() && t[e3] == '.' ? e3 + 1 : e3;
  if (end != t.size()) return std::nullopt;
  r.month = static_cast<int>(scan::digitsValue(t, e2 + 1, e3));
  return r;
}

// A month token: D{1,2} with an optional period.
std::optional<int> monthToken(std::u32string_view t) {
  std::size_t e = digitRun(t, 0, 2);
  if (e == 0 || !(e == t.size() || (e + 1 == t.size() && t[e] == '.'))) return std::nullopt;
  return static_cast<int>(scan::digitsValue(t, 0, e));
}

// The bounds check filters out obvious out-of-range numbers; isDay then rejects days the month
// lacks, such as 31.4.
std::optional<std::string> realDay(std::int64_t year, int month, int day) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  std::string d = makeDay(year, month, day);
  return isDay(d) ? std::optional<std::string>(d) : std::nullopt;
}

}  // namespace

std::optional<HoursEntry> parseHours(std::string_view text, std::string_view today) {
  std::u32string decoded = unicode::decodeUtf8(text);
  std::vector<Token> tokens = scan::tokenize(decoded);
  // Only the first ten characters of today are read, and the year for day-and-month dates comes
  // from them. A today that does not parse gives nullopt.
  auto todayMs = parseStamp(today.substr(0, 10));
  if (!todayMs) return std::nullopt;
  std::int64_t year = civilFromMs(*todayMs).year;

  std::optional<double> hours;
  std::optional<std::string> date, dateTo;
  std::u32string desc;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    std::u32string_view w = tokens[i].lower;
    // Once hours are set, later numbers are tried as dates or go into the description.
    if (!hours) {
      std::size_t e = decimalRun(w, 0);
      // This handles hours written in one token, such as "2h" or "1,5h".
      if (e > 0 && e + 1 == w.size() && w[e] == 'h') {
        hours = decimalValue(w.substr(0, e));
        continue;
      }
      // This handles a number followed by a unit word, such as "2 h" or "1.5 hours"; the unit
      // token is skipped as well.
      if (e > 0 && e == w.size() && i + 1 < tokens.size() && isHourWord(tokens[i + 1].lower)) {
        hours = decimalValue(w);
        ++i;
        continue;
      }
    }
    if (!date) {
      if (auto range = rangeOf(w)) {
        std::optional<int> month = range->month;
        // The month comes from the next token only when the range has none, and that token is
        // consumed only if both ends give real days.
        bool monthFromNext = !month && i + 1 < tokens.size();
        if (monthFromNext) month = monthToken(tokens[i + 1].lower);
        if (month) {
          // For example "30-31." "2" fails because February has no 30th. In that case the token
          // falls through to the day-phrase check.
          auto from = realDay(year, *month, range->from);
          auto to = realDay(year, *month, range->to);
          if (from && to) {
            date = from;
            dateTo = to;
            if (monthFromNext) ++i;
            continue;
          }
        }
      }
      if (auto phrase = dayPhraseAt(tokens, i, today)) {
        std::string day = phrase->value;
        // Hours are logged for the past: a typed date after today means last year's.
        if (scan::isDigit(w[0]) && day > today.substr(0, 10)) {
          if (auto back = addMonths(day, -12)) day = *back;
        }
        date = day;
        i += phrase->count - 1;
        continue;
      }
    }
    if (!desc.empty()) desc.push_back(' ');
    // The description keeps the original spelling rather than the lower-case form.
    desc += tokens[i].text;
  }
  // The negated comparison also rejects NaN, besides zero and negative values; infinite values are
  // rejected separately.
  if (!hours || !(*hours > 0) || !std::isfinite(*hours)) return std::nullopt;
  HoursEntry entry;
  entry.hours = *hours;
  entry.desc = desc.empty() ? "Work" : scan::utf8(desc);
  entry.date = date.value_or(std::string(today.substr(0, 10)));
  // dateTo is set only by a range, and ranges are never moved back a year.
  entry.dateTo = dateTo;
  return entry;
}

json::Value hoursEntryToJson(const HoursEntry& e) {
  json::Members m{{"hours", e.hours}, {"desc", e.desc}, {"date", e.date}};
  if (e.dateTo) m.emplace_back("dateTo", *e.dateTo);
  return json::Value(std::move(m));
}

}  // namespace folian::time
