/*
 * Finds day phrases and time amounts at a given position in a token list from scan::tokenize. The
 * shape checks here (plus forms, dotted days, day numbers and years) only decide how many tokens
 * make up a phrase. parseDay then reads that phrase against today and can still refuse it.
 * amountAt turns a number with a unit into whole minutes, using decimalRun and decimalValue, which
 * the hours reader also uses.
 */
#include "time/day_phrase.h"

#include <cmath>
#include <cstdlib>

#include "folian/time/dateparse.h"
#include "folian/time/dates.h"

namespace folian::time {
namespace {

using scan::digitRun;
using scan::isDigit;

// Accepts "+" followed by one to three digits and then "d" or "w", for example "+3d" or "+12w". e
// > 1 requires at least one digit, and e + 1 == size allows exactly one trailing letter.
bool isPlusForm(std::u32string_view t) {
  std::size_t e = digitRun(t, 1);
  return t.size() >= 3 && t[0] == '+' && e > 1 && e - 1 <= 3 && e + 1 == t.size() &&
         (t[e] == 'd' || t[e] == 'w');
}

// D{1,2} "." D{1,2} "." (D{4})?
bool isDottedDay(std::u32string_view t) {
  // "5.3." gives e1 = 1, e2 = 3 and e3 = 4, which is the end of the token, so it matches with no
  // year.
  std::size_t e1 = digitRun(t, 0, 2);
  if (e1 == 0 || e1 >= t.size() || t[e1] != '.') return false;
  std::size_t e2 = digitRun(t, e1 + 1, 2);
  if (e2 == e1 + 1 || e2 >= t.size() || t[e2] != '.') return false;
  std::size_t e3 = digitRun(t, e2 + 1);
  // The year part must be either empty or exactly four digits, so "5.3.26" is rejected.
  return e3 == t.size() && (e3 == e2 + 1 || e3 - (e2 + 1) == 4);
}

// D{1,2} followed by a period (`period` true) or an optional one.
bool isDayNumber(std::u32string_view t, bool period) {
  // With period true only "5." or "05." match; with period false a bare "5" also matches.
  std::size_t e = digitRun(t, 0, 2);
  if (e == 0) return false;
  if (e == t.size()) return !period;
  return e + 1 == t.size() && t[e] == '.';
}

bool isYear(std::u32string_view t) { return t.size() == 4 && digitRun(t, 0) == 4; }

std::optional<TokenMatch> read(std::u32string_view phrase, std::size_t count,
                               std::string_view today) {
  // The phrase is converted back to UTF-8 and parseDay decides whether it is a real day; count
  // records how many tokens the phrase took.
  auto day = parseDay(scan::utf8(phrase), today);
  if (!day) return std::nullopt;
  return TokenMatch{*day, count};
}

bool isUnit(std::u32string_view w) {
  for (std::u32string_view u :
       {U"h", U"m", U"min", U"mins", U"minutes", U"hour", U"hours", U"ur", U"d", U"day", U"days"})
    if (w == u) return true;
  return false;
}

double unitMinutes(std::u32string_view unit) {
  // A unit starting with "h" covers h, hour and hours; one starting with "d" covers d, day and
  // days; the remaining units are minutes. unit must be non-empty.
  if (unit[0] == 'h' || unit == U"ur") return 60;
  if (unit[0] == 'd') return 1440;
  return 1;
}

}  // namespace

std::optional<TokenMatch> dayPhraseAt(const std::vector<scan::Token>& tokens, std::size_t i,
                                      std::string_view today) {
  if (i >= tokens.size()) return std::nullopt;
  std::u32string_view w = tokens[i].lower;
  if (w == U"today" || w == U"danes" || w == U"tomorrow" || w == U"jutri" ||
      weekdayIndex(scan::utf8(w)) || isPlusForm(w))
    return read(w, 1, today);
  // "next week" takes two tokens but is passed to parseDay as a single phrase.
  if (w == U"next" && i + 1 < tokens.size() && tokens[i + 1].lower == U"week")
    return read(U"next week", 2, today);
  if (isDottedDay(w)) return read(w, 1, today);
  // The first token must end in a period while the second may or may not, so "5." "3" and "5."
  // "3." both start a two-token phrase.
  if (isDayNumber(w, true) && i + 1 < tokens.size() && isDayNumber(tokens[i + 1].lower, false)) {
    std::u32string phrase = std::u32string(w) + U" " + tokens[i + 1].lower;
    // A year is taken only when the month token ends in a period. "5." "3." "2026" uses three
    // tokens, while "5." "3" "2026" uses two and leaves "2026" unread.
    if (phrase.back() == '.' && i + 2 < tokens.size() && isYear(tokens[i + 2].lower))
      return read(phrase + U" " + tokens[i + 2].lower, 3, today);
    return read(phrase, 2, today);
  }
  // Ten characters is the length of YYYY-MM-DD. Such a token is accepted as it stands only if
  // isDay approves it; it is not passed through parseDay.
  if (w.size() == 10) {
    std::string day = scan::utf8(w);
    if (isDay(day)) return TokenMatch{day, 1};
  }
  return std::nullopt;
}

std::size_t decimalRun(std::u32string_view t, std::size_t pos) {
  std::size_t e = digitRun(t, pos);
  if (e == pos) return pos;
  // The decimal part needs a digit after the separator. "1,5" runs to position 3, while "1." stops
  // after the "1".
  if (e + 1 < t.size() && (t[e] == '.' || t[e] == ',') && isDigit(t[e + 1])) e = digitRun(t, e + 1);
  return e;
}

double decimalValue(std::u32string_view run) {
  std::string ascii;
  // The narrowing cast is sound only because a run from decimalRun holds just ASCII digits and one
  // separator.
  for (char32_t c : run) ascii.push_back(c == ',' ? '.' : static_cast<char>(c));
  return std::strtod(ascii.c_str(), nullptr);
}

std::optional<Amount> amountAt(const std::vector<scan::Token>& tokens, std::size_t i) {
  if (i >= tokens.size()) return std::nullopt;
  std::u32string_view w = tokens[i].lower;
  std::size_t e = decimalRun(w, 0);
  if (e == 0) return std::nullopt;
  std::u32string_view unit = w.substr(e);
  std::size_t count = 1;
  if (unit.empty()) {
    if (i + 1 >= tokens.size() || !isUnit(tokens[i + 1].lower)) return std::nullopt;
    unit = tokens[i + 1].lower;
    count = 2;
  } else if (unit != U"h" && unit != U"m" && unit != U"min" && unit != U"d") {
    return std::nullopt;
  }
  // The value is rounded half up to whole minutes: "1,5h" gives 1.5 × 60 = 90, and "0.01h" gives
  // floor(0.6 + 0.5) = 1.
  double minutes = std::floor(decimalValue(w.substr(0, e)) * unitMinutes(unit) + 0.5);
  // A very long digit run can overflow to infinity, which is rejected here.
  if (!std::isfinite(minutes)) return std::nullopt;
  return Amount{minutes, count};
}

}  // namespace folian::time
