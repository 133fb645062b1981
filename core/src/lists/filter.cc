// The filter language: reading, writing, date spans, matching per kind, chip
// wording, and the readers of the bar's dialogs.
#include "lists/filter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "folian/records/ids.h"
#include "folian/records/text.h"
#include "folian/time/dateparse.h"
#include "folian/time/dates.h"
#include "folian/unicode.h"

namespace folian::lists {
namespace {

using json::Value;

bool isLowerAlnumOrHyphen(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// A key starts with a lowercase ASCII letter, is 1 to 24 characters long, and holds only lowercase
// letters, digits and hyphens. Uppercase keys are rejected here, not folded.
bool validKey(std::string_view key) {
  if (key.empty() || key.size() > 24 || key[0] < 'a' || key[0] > 'z') return false;
  return std::all_of(key.begin(), key.end(), isLowerAlnumOrHyphen);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// -?digits, optionally a period and more digits.
std::optional<double> plainNumber(std::string_view s) {
  // The whole string must be consumed, so "+1", ".5", "5.", "1e3" and " 5" all give nullopt, while
  // "-0.25" reads as -0.25.
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  std::size_t digits = i;
  while (i < s.size() && isDigit(s[i])) ++i;
  // At least one digit must follow the optional sign; a lone "-" fails here.
  if (i == digits) return std::nullopt;
  if (i < s.size() && s[i] == '.') {
    std::size_t frac = ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
    // A period must be followed by a digit, so "5." is rejected rather than read as 5.
    if (i == frac) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  return std::strtod(std::string(s).c_str(), nullptr);
}

// A number value: `>x`, `<x`, `a..b` or `x`.
struct NumberTest {
  char op = '=';  // '>', '<', '=', or 'r' for a range
  double a = 0;
  double b = 0;
};

// A leading `<` or `>` is tried first, then the first "..", then a single number. So "<-3" is a
// less-than test of -3, "1.5..2" is the range 1.5 to 2, and "1..2..3" fails because "2..3" is not
// a plain number.
std::optional<NumberTest> numberTest(std::string_view v) {
  NumberTest t;
  if (!v.empty() && (v[0] == '<' || v[0] == '>')) {
    auto n = plainNumber(v.substr(1));
    if (!n) return std::nullopt;
    t.op = v[0];
    t.a = *n;
    return t;
  }
  std::size_t dots = v.find("..");
  if (dots != std::string_view::npos) {
    auto a = plainNumber(v.substr(0, dots));
    auto b = plainNumber(v.substr(dots + 2));
    if (!a || !b) return std::nullopt;
    t.op = 'r';
    t.a = *a;
    t.b = *b;
    return t;
  }
  auto n = plainNumber(v);
  if (!n) return std::nullopt;
  t.a = *n;
  return t;
}

// Whether one value can be read for this field's kind. Select, multi, ref and text fields accept
// any text; `none` is allowed for dates and amounts but not for bools.
bool suits(const Field& field, std::string_view value, std::string_view today) {
  switch (field.kind) {
    case Kind::date:
      return value == "none" || dateSpan(value, today).has_value();
    case Kind::number:
    case Kind::money:
      return value == "none" || numberTest(value).has_value();
    case Kind::boolean:
      return value == "yes" || value == "no";
    default:
      return true;
  }
}

// A clause is valid only if its key is well formed and names a field, it has at least one value,
// no value is empty, and every value suits the field's kind. The && order means `suits`
// dereferences `field` only after it was found.
void validate(Clause& c, const Fields& fields, std::string_view today) {
  const Field* field = validKey(c.key) ? findField(fields, c.key) : nullptr;
  c.valid = field != nullptr && !c.values.empty() &&
            std::none_of(c.values.begin(), c.values.end(),
                         [](const std::string& v) { return v.empty(); }) &&
            std::all_of(c.values.begin(), c.values.end(),
                        [&](const std::string& v) { return suits(*field, v, today); });
}

// Keeps the first occurrence of each value in its original order. "a,b,a" becomes "a,b".
void dropDuplicates(std::vector<std::string>& values) {
  std::vector<std::string> kept;
  for (std::string& v : values)
    if (std::find(kept.begin(), kept.end(), v) == kept.end()) kept.push_back(std::move(v));
  values = std::move(kept);
}

// What `none` matches: null, an empty string or an empty array. Numbers and bools never count as
// empty, even 0 or false.
bool isEmptyValue(const Value& v) {
  if (v.isNull()) return true;
  if (v.isString()) return v.asString().empty();
  if (v.isArray()) return v.items().empty();
  return false;
}

// Non-string array entries are skipped. Numbers, bools and null give an empty list.
std::vector<std::string> stringsOf(const Value& v) {
  std::vector<std::string> out;
  if (v.isString()) out.push_back(v.asString());
  if (v.isArray())
    for (const Value& e : v.items())
      if (e.isString()) out.push_back(e.asString());
  return out;
}

// Tests one wanted value against one record value. Ref values also match on the id's suffix, money
// is compared in cents, dates by span, and text by folded substring.
bool matchOne(const Field& field, std::string_view want, const Value& v, std::string_view today) {
  if (want == "none") return isEmptyValue(v);
  switch (field.kind) {
    case Kind::select:
    case Kind::multi:
    case Kind::ref:
      for (const std::string& s : stringsOf(v)) {
        if (s == want) return true;
        // For a ref field, `want` may be either the whole stored id or only what idSuffix gives
        // for it.
        if (field.kind == Kind::ref && records::idSuffix(s) == want) return true;
      }
      return false;
    case Kind::date: {
      // Only the first ten characters of a string value are taken as its day, so a longer
      // timestamp string is reduced to its day part.
      if (!v.isString() || v.asString().size() < 10) return false;
      std::string day = v.asString().substr(0, 10);
      auto span = dateSpan(want, today);
      // Days and span ends are compared as strings. An absent `from` or `to` leaves that side
      // unbounded.
      return span && (!span->from || *span->from <= day) && (!span->to || day <= *span->to);
    }
    case Kind::number:
    case Kind::money: {
      if (!v.isNumber()) return false;
      double x = v.asNumber();
      auto t = numberTest(want);
      if (!t) return false;
      // The filter writes money in currency units and this scales it to cents. A record value of
      // 1050 therefore matches `10.5`.
      auto scale = [&](double n) { return field.kind == Kind::money ? std::round(n * 100) : n; };
      switch (t->op) {
        case '>':
          return x > scale(t->a);
        case '<':
          return x < scale(t->a);
        case 'r':
          return x >= scale(t->a) && x <= scale(t->b);
        default:
          return x == scale(t->a);
      }
    }
    case Kind::boolean: {
      // Anything that is not the bool true, including null or a string, counts as "no".
      bool on = v.isBool() && v.asBool();
      return want == "yes" ? on : !on;
    }
    case Kind::text: {
      std::string text;
      // The field's strings are separated by newlines rather than run together before the folded
      // search is looked for.
      for (const std::string& s : stringsOf(v)) text += s + "\n";
      return searchHit(records::normalizeText(want), text);
    }
  }
  return false;
}

// Falls back to the raw day text when shortDate cannot format it.
std::string dayText(std::string_view day, std::string_view today) {
  return time::shortDate(day, today).value_or(std::string(day));
}

// Chip wording for a date value. A preset key shows its label, an open end shows as "until …" or
// "from …", a one-day span shows one day, and anything else shows both ends joined by an en dash.
// Unreadable values are shown as typed.
std::string spanText(std::string_view value, std::string_view today) {
  for (const Preset& p : kDatePresets)
    if (p.key == value) return std::string(p.label);
  auto span = dateSpan(value, today);
  if (!span) return std::string(value);
  if (!span->from) return "until " + dayText(*span->to, today);
  if (!span->to) return "from " + dayText(*span->from, today);
  if (*span->from == *span->to) return dayText(*span->from, today);
  return dayText(*span->from, today) + "–" + dayText(*span->to, today);
}

std::string amountText(std::string_view value, bool money) {
  auto show = [&](double n) {
    // Money is rounded to whole cents before formatting, so money value "1000.5" shows as
    // "1.000,50 €".
    return money ? formatMoney(static_cast<std::int64_t>(std::round(n * 100))) : formatNumber(n);
  };
  auto t = numberTest(value);
  if (!t) return std::string(value);
  switch (t->op) {
    case '>':
      return "more than " + show(t->a);
    case '<':
      return "less than " + show(t->a);
    case 'r':
      return show(t->a) + "–" + show(t->b);
    default:
      return show(t->a);
  }
}

// With 2 shown of 5 this gives " +3"; when nothing is hidden it gives "".
std::string plusMore(std::size_t shown, std::size_t total) {
  return total > shown ? " +" + std::to_string(total - shown) : "";
}

std::string lowerFirst(std::string_view s) {
  std::string out(s);
  if (!out.empty() && out[0] >= 'A' && out[0] <= 'Z')
    out[0] = static_cast<char>(out[0] - 'A' + 'a');
  return out;
}

// Only spaces and tabs are stripped; other whitespace is left in place.
std::string trim(std::string_view s) {
  std::size_t a = 0;
  std::size_t b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return std::string(s.substr(a, b - a));
}

// Splits at the first of the separators; nullopt when none occurs.
std::optional<std::pair<std::string, std::string>> splitAt(
    std::string_view text, std::initializer_list<std::string_view> seps, bool hyphenAfterPeriod) {
  std::size_t best = std::string_view::npos;
  std::size_t len = 0;
  for (std::string_view sep : seps) {
    std::size_t at = text.find(sep);
    if (at < best) {
      best = at;
      len = sep.size();
    }
  }
  // A hyphen directly after a period, as in "1.-5.", also splits. The period stays with the first
  // part and only the hyphen is dropped, giving "1." and "5.". It wins only when its hyphen comes
  // before every other separator.
  if (hyphenAfterPeriod) {
    std::size_t at = text.find(".-");
    if (at != std::string_view::npos && at + 1 < best) {
      best = at + 1;
      len = 1;
    }
  }
  if (best == std::string_view::npos) return std::nullopt;
  return std::pair{std::string(text.substr(0, best)), std::string(text.substr(best + len))};
}

// Puts a period before each group of three digits counted from the right, so "1234567" becomes
// "1.234.567".
std::string groupThousands(std::string_view digits) {
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

}  // namespace

std::string_view kindName(Kind kind) {
  switch (kind) {
    case Kind::select:
      return "select";
    case Kind::ref:
      return "ref";
    case Kind::multi:
      return "multi";
    case Kind::date:
      return "date";
    case Kind::number:
      return "number";
    case Kind::money:
      return "money";
    case Kind::boolean:
      return "bool";
    case Kind::text:
      return "text";
  }
  // Reached only for a value outside the enum's named cases.
  return "text";
}

const Field* findField(const Fields& fields, std::string_view key) {
  for (const Field& f : fields)
    if (f.key == key) return &f;
  return nullptr;
}

// The pointers point into `clauses`, so they last only while this Filter is alive and its clauses
// are not changed.
std::vector<const Clause*> Filter::applying() const {
  std::vector<const Clause*> out;
  if (tooLong) return out;
  for (const Clause& c : clauses)
    if (c.valid) out.push_back(&c);
  return out;
}

Filter parseFilter(std::string_view text, const Fields& fields, std::string_view today) {
  Filter f;
  // The length is counted in UTF-16 code units, not bytes. An over-long filter keeps no clauses at
  // all.
  if (unicode::utf16Length(text) > kMaxFilterLength) {
    f.tooLong = true;
    return f;
  }
  const std::size_t n = text.size();
  std::size_t pos = 0;
  while (pos < n) {
    const std::size_t start = pos;
    std::size_t k = pos;
    while (k < n && text[k] != ':' && text[k] != ';') ++k;
    Clause c;
    // For example, in "a:1;junk;;b:2" the "junk" becomes a bad clause kept as text, and the empty
    // piece between the two `;` is dropped.
    if (k == n || text[k] == ';') {
      // No `:` before the clause ends: a bad clause (an empty one is skipped).
      c.text = std::string(text.substr(start, k - start));
      pos = k + 1;
      if (!c.text.empty()) f.clauses.push_back(std::move(c));
      continue;
    }
    std::string_view key = text.substr(start, k - start);
    // The leading `-` is stored as `negated`, and the key is kept without it. The key itself is
    // checked later in validate.
    c.negated = !key.empty() && key[0] == '-';
    c.key = std::string(c.negated ? key.substr(1) : key);
    pos = k + 1;
    bool bad = false;
    while (true) {
      std::string value;
      if (pos < n && text[pos] == '"') {
        ++pos;
        bool closed = false;
        while (pos < n) {
          char ch = text[pos];
          if (ch == '"') {
            closed = true;
            ++pos;
            break;
          }
          if (ch == '\\' && pos + 1 < n) {
            value += text[pos + 1];
            pos += 2;
          } else {
            value += ch;
            ++pos;
          }
        }
        // An unclosed quote swallows the rest of the input, so no clause can follow it.
        if (!closed) {
          bad = true;
          pos = n;
          break;
        }
        // For example, `k:"a"b;c:1` makes `k:"a"b` a bad clause, and `c:1` is still read.
        if (pos < n && text[pos] != ',' && text[pos] != ';') {
          // Text after a closing quote: the clause runs to the next `;`.
          bad = true;
          while (pos < n && text[pos] != ';') ++pos;
          break;
        }
      } else {
        while (pos < n && text[pos] != ',' && text[pos] != ';') value += text[pos++];
      }
      c.values.push_back(std::move(value));
      if (pos < n && text[pos] == ',') {
        ++pos;
        continue;
      }
      break;
    }
    // The clause text runs from the key up to, but not including, the `;`. This is what
    // writeClause gives back for an invalid clause.
    c.text = std::string(text.substr(start, pos - start));
    if (pos < n) ++pos;  // the `;`
    // The value count is checked before duplicates are dropped, so 51 copies of one value still
    // make the filter too long.
    if (c.values.size() > kMaxValues) f.tooLong = true;
    if (bad) {
      c.values.clear();
      c.valid = false;
    } else {
      dropDuplicates(c.values);
      validate(c, fields, today);
    }
    f.clauses.push_back(std::move(c));
  }
  if (f.clauses.size() > kMaxClauses) f.tooLong = true;
  // Once too long, the filter keeps no clauses, so `applying` and the chips both come out empty.
  if (f.tooLong) f.clauses.clear();
  return f;
}

std::string writeValue(std::string_view value) {
  std::size_t i = !value.empty() && (value[0] == '<' || value[0] == '>') ? 1 : 0;
  // An empty value, or a bare `<` or `>`, starts as not plain and is therefore quoted, giving `""`
  // or `"<"`.
  bool plain = i < value.size();
  for (; i < value.size() && plain; ++i) {
    char c = value[i];
    plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '.' ||
            c == '_' || c == '@' || c == '-';
  }
  if (plain) return std::string(value);
  std::string out = "\"";
  for (char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string writeClause(const Clause& clause) {
  // An invalid clause is written back exactly as it came, so unreadable input passes through
  // unchanged.
  if (!clause.valid) return clause.text;
  std::string out = (clause.negated ? "-" : "") + clause.key + ":";
  for (std::size_t i = 0; i < clause.values.size(); ++i)
    out += (i ? "," : "") + writeValue(clause.values[i]);
  return out;
}

std::string writeFilter(const std::vector<Clause>& clauses) {
  std::string out;
  for (const Clause& c : clauses) {
    std::string text = writeClause(c);
    // Clauses whose text is empty are skipped, so no doubled `;` is written.
    if (text.empty()) continue;
    if (!out.empty()) out += ';';
    out += text;
  }
  return out;
}

Clause makeClause(std::string key, bool negated, std::vector<std::string> values) {
  Clause c;
  c.key = std::move(key);
  c.negated = negated;
  c.values = std::move(values);
  dropDuplicates(c.values);
  // Marked valid without any check against fields; the caller's key and values are written as
  // given.
  c.valid = true;
  c.text = writeClause(c);
  return c;
}

// ---- date spans ----

std::optional<Span> presetSpan(std::string_view preset, std::string_view today) {
  // Every preset is computed from today. If any date step fails, the span lambda turns the whole
  // result into nullopt.
  auto day = [&](std::int64_t n) { return time::addDays(today, n); };
  auto span = [](std::optional<std::string> a,
                 std::optional<std::string> b) -> std::optional<Span> {
    if (!a || !b) return std::nullopt;
    return Span{std::move(a), std::move(b)};
  };
  if (preset == "today") return span(std::string(today), std::string(today));
  if (preset == "tomorrow") return span(day(1), day(1));
  if (preset == "this-week" || preset == "next-week" || preset == "last-week") {
    // A week runs from weekStart(today), shifted by 7 days for next week or back 7 for last week,
    // through six days after that start.
    auto monday = time::weekStart(today);
    if (!monday) return std::nullopt;
    std::int64_t shift = preset == "next-week" ? 7 : preset == "last-week" ? -7 : 0;
    return span(time::addDays(*monday, shift), time::addDays(*monday, shift + 6));
  }
  if (preset == "this-month") {
    auto first = time::monthStart(today);
    if (!first) return std::nullopt;
    auto next = time::addMonths(*first, 1);
    // The month ends on the day before the first of the next month.
    return span(first, next ? time::addDays(*next, -1) : std::nullopt);
  }
  // Twenty-nine days back through today gives thirty days, counting both ends.
  if (preset == "last-30-days") return span(day(-29), std::string(today));
  if (preset == "this-year") {
    // The year is the first four characters of today.
    std::string year(today.substr(0, 4));
    return span(year + "-01-01", year + "-12-31");
  }
  if (preset == "overdue") {
    // Overdue is open at the start and ends yesterday, so today itself is not overdue.
    auto last = day(-1);
    if (!last) return std::nullopt;
    return Span{std::nullopt, last};
  }
  return std::nullopt;
}

// Without ".." the value is one day or a preset. With it, the left side gives its `from` and the
// right side its `to`. So "last-week..today" runs from last week's first day to today, and
// "..overdue" ends yesterday.
std::optional<Span> dateSpan(std::string_view value, std::string_view today) {
  std::size_t dots = value.find("..");
  if (dots == std::string_view::npos) {
    if (time::isDay(value)) return Span{std::string(value), std::string(value)};
    return presetSpan(value, today);
  }
  std::string_view left = value.substr(0, dots);
  std::string_view right = value.substr(dots + 2);
  // More than one ".." (for example "a..b..c") is rejected.
  if (right.find("..") != std::string_view::npos) return std::nullopt;
  if (left.empty() && right.empty()) return std::nullopt;
  Span out;
  if (!left.empty()) {
    auto side = time::isDay(left) ? std::optional<Span>(Span{std::string(left), std::string(left)})
                                  : presetSpan(left, today);
    // A left side with no start, such as "overdue..", cannot open the span, so the whole value is
    // rejected.
    if (!side || !side->from) return std::nullopt;
    out.from = side->from;
  }
  if (!right.empty()) {
    auto side = time::isDay(right)
                    ? std::optional<Span>(Span{std::string(right), std::string(right)})
                    : presetSpan(right, today);
    if (!side || !side->to) return std::nullopt;
    out.to = side->to;
  }
  // Both ends are compared as strings; a span that runs backwards is rejected.
  if (out.from && out.to && *out.from > *out.to) return std::nullopt;
  return out;
}

std::string spanHint(const Span& span) {
  if (!span.from || !span.to || *span.from == *span.to) return "";
  // Takes the day from characters 8–9 and the month from 5–6 of each end, dropping leading zeros
  // through atoi. Ends whose days are 02 and 08 in month 03 give "2. – 8. 3.".
  auto num = [](std::string_view s) { return std::to_string(std::atoi(std::string(s).c_str())); };
  return num(span.from->substr(8, 2)) + ". – " + num(span.to->substr(8, 2)) + ". " +
         num(span.to->substr(5, 2)) + ".";
}

// ---- matching ----

bool searchHit(std::string_view foldedSearch, std::string_view text) {
  // An empty search matches every text.
  if (foldedSearch.empty()) return true;
  return records::normalizeText(text).find(foldedSearch) != std::string::npos;
}

bool matches(const Clause& clause, const Field& field, const Value& value, std::string_view today) {
  // The values of one clause are alternatives, so one hit is enough. Negation inverts the result:
  // "-status:a,b" matches records with neither value, and "-k:none" matches records that have a
  // value.
  bool hit = std::any_of(clause.values.begin(), clause.values.end(), [&](const std::string& want) {
    return matchOne(field, want, value, today);
  });
  return clause.negated ? !hit : hit;
}

// ---- chips ----

Chip chipOf(const Clause& clause, std::size_t index, const Fields& fields, std::string_view today) {
  Chip chip;
  chip.index = index;
  chip.text = writeClause(clause);
  const Field* field = clause.valid ? findField(fields, clause.key) : nullptr;
  if (!field) {
    chip.unknown = true;
    return chip;
  }
  chip.key = field->key;
  chip.label = field->label;
  chip.negated = clause.negated;
  chip.raw = clause.values;
  const auto& values = clause.values;
  const bool neg = clause.negated;
  // A clause whose only value is `none` reads as "is empty", or "is set" when negated.
  if (values.size() == 1 && values[0] == "none") {
    chip.op = neg ? "is set" : "is empty";
    return chip;
  }
  // Shows at most `upTo` values, followed by a count of the rest. Three text values with upTo 2
  // give "“a”, “b” +1".
  auto listed = [&](auto show, std::size_t upTo) {
    std::string out;
    std::size_t n = std::min(upTo, values.size());
    for (std::size_t i = 0; i < n; ++i) out += (i ? ", " : "") + show(values[i]);
    return out + plusMore(n, values.size());
  };
  auto optionLabel = [&](const std::string& v) {
    // `none` among several values shows as "No " plus the label with its first letter lowered. A
    // value with no matching option is shown as it is.
    if (v == "none") return "No " + lowerFirst(field->label);
    for (const Option& o : field->options)
      if (o.value == v) return o.label;
    return v;
  };
  switch (field->kind) {
    case Kind::boolean: {
      // Yes and negation cancel: "k:no" and "-k:yes" both show as "Label: no", while "k:yes" and
      // "-k:no" show the bare label.
      bool yes = (values[0] == "yes") != neg;
      chip.op = yes ? "" : ":";
      chip.values = yes ? "" : "no";
      break;
    }
    case Kind::text:
      chip.op = neg ? "doesn't contain" : "contains";
      chip.values = listed([](const std::string& v) { return "“" + v + "”"; }, 2);
      break;
    case Kind::date:
      chip.op = neg ? "is not" : "is";
      chip.values = listed(
          [&](const std::string& v) {
            return v == "none" ? std::string("no date") : spanText(v, today);
          },
          1);
      break;
    case Kind::number:
    case Kind::money:
      chip.op = neg ? "is not" : "is";
      chip.values = listed(
          [&](const std::string& v) {
            return v == "none" ? std::string("empty") : amountText(v, field->kind == Kind::money);
          },
          1);
      break;
    case Kind::multi:
      chip.op = neg ? "include none of" : "include any of";
      chip.values = listed(optionLabel, 2);
      break;
    default:
      chip.op = neg ? "is not" : "is";
      chip.values = listed(optionLabel, 2);
  }
  return chip;
}

Value chipToJson(const Chip& chip) {
  if (chip.unknown)
    return Value::object(
        {{"index", static_cast<std::int64_t>(chip.index)}, {"text", chip.text}, {"unknown", true}});
  std::string shown = chip.label;
  // An op of ":" shows as "Label: values", an empty op as the label alone, and any other op with a
  // space on each side.
  if (chip.op == ":")
    shown += ": " + chip.values;
  else if (!chip.op.empty())
    shown += " " + chip.op + (chip.values.empty() ? "" : " " + chip.values);
  return Value::object({{"index", static_cast<std::int64_t>(chip.index)},
                        {"text", chip.text},
                        {"key", chip.key},
                        {"label", chip.label},
                        {"op", chip.op},
                        {"values", chip.values},
                        {"shown", shown},
                        {"negated", chip.negated},
                        {"raw", Value(json::Array(chip.raw.begin(), chip.raw.end()))},
                        {"quick", chip.quick}});
}

// ---- typed input ----

BetweenResult readBetween(std::string_view text, std::string_view today) {
  static const std::string kType = "Type one or two dates, like 1. 10. – 31. 10.";
  std::string whole = trim(text);
  // The first separator splits the text. Finding another separator in the second part rejects the
  // input, so three dates cannot be entered.
  auto parts = splitAt(whole, {" - ", "–", "—", ".."}, true);
  std::string first = trim(parts ? parts->first : whole);
  std::optional<std::string> second;
  if (parts) {
    second = trim(parts->second);
    if (splitAt(*second, {" - ", "–", "—", ".."}, true)) return {std::nullopt, kType};
  }
  if (first.empty()) return {std::nullopt, kType};
  auto a = time::parseDay(first, today, {std::string(today)});
  if (!a) return {std::nullopt, kType};
  // A single date becomes a one-day span written "day..day".
  if (!second) return {*a + ".." + *a, ""};
  auto b = time::parseDay(*second, today, {*a});
  if (!b) return {std::nullopt, kType};
  if (*a > *b) return {std::nullopt, "The first date is after the second."};
  return {*a + ".." + *b, ""};
}

std::optional<std::int64_t> parseMoney(std::string_view input) {
  std::string s;
  bool minus = false;
  // The loop has no step of its own; nextCodePoint moves `i` past each code point. The euro sign,
  // no-break spaces and whitespace are dropped.
  for (std::size_t i = 0; i < input.size();) {
    char32_t cp = unicode::nextCodePoint(input, i);
    if (cp == U'€' || cp == 0xA0 || unicode::isWhiteSpace(cp)) continue;
    // Only the first Unicode minus sign becomes `-`. Any later one is kept and then fails the
    // character check below.
    if (cp == 0x2212 && !minus && s.find('-') == std::string::npos) {
      minus = true;
      s += '-';
      continue;
    }
    unicode::appendUtf8(s, cp);
  }
  if (s.empty()) return std::nullopt;
  bool negative = false;
  if (s[0] == '-') {
    negative = true;
    s.erase(0, 1);
  }
  if (!std::all_of(s.begin(), s.end(), [](char c) { return isDigit(c) || c == '.' || c == ','; }))
    return std::nullopt;
  std::size_t commas = std::count(s.begin(), s.end(), ',');
  std::size_t periods = std::count(s.begin(), s.end(), '.');
  std::string whole;
  std::string frac;
  auto without = [](std::string t, char c) {
    t.erase(std::remove(t.begin(), t.end(), c), t.end());
    return t;
  };
  if (commas && periods) {
    // With both marks present, the one that comes last is the decimal mark and must appear once.
    // The other is removed as grouping, so "1.234,56" gives 123456 cents.
    char dec = s.rfind(',') > s.rfind('.') ? ',' : '.';
    char other = dec == ',' ? '.' : ',';
    if ((dec == ',' ? commas : periods) != 1) return std::nullopt;
    std::size_t at = s.find(dec);
    whole = without(s.substr(0, at), other);
    frac = s.substr(at + 1);
  } else if (commas) {
    if (commas != 1) return std::nullopt;
    std::size_t at = s.find(',');
    whole = s.substr(0, at);
    frac = s.substr(at + 1);
  } else if (periods) {
    std::size_t at = s.find('.');
    std::string before = s.substr(0, at);
    std::string after = s.substr(at + 1);
    // Periods only: several periods, or exactly three digits after a single period with a non-zero
    // whole part, mean grouping. So "1.234" is 123400 cents, "12.5" is 1250, and "0.123" fails on
    // its three decimals.
    if (periods > 1 || (after.size() == 3 && !before.empty() && before != "0")) {
      whole = without(s, '.');
    } else {
      whole = before;
      frac = after;
    }
  } else {
    whole = s;
  }
  if (whole.empty() && frac.empty()) return std::nullopt;
  if (frac.size() > 2) return std::nullopt;
  if (!std::all_of(whole.begin(), whole.end(), isDigit) ||
      !std::all_of(frac.begin(), frac.end(), isDigit))
    return std::nullopt;
  // At most 15 whole digits keeps whole × 100 well inside int64.
  if (whole.size() > 15) return std::nullopt;
  while (frac.size() < 2) frac += '0';
  std::int64_t cents = (whole.empty() ? 0 : std::stoll(whole)) * 100 + std::stoll(frac);
  return negative ? -cents : cents;
}

std::string formatMoney(std::int64_t cents) {
  std::string sign = cents < 0 ? "\u2212" : "";
  // This takes the magnitude without negating INT64_MIN, which would overflow.
  std::uint64_t abs =
      cents < 0 ? static_cast<std::uint64_t>(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
  std::string rest = std::to_string(abs % 100);
  if (rest.size() < 2) rest = "0" + rest;
  return sign + groupThousands(std::to_string(abs / 100)) + "," + rest + "\u00a0€";
}

std::string formatNumber(double value) {
  // Formats the magnitude, then swaps the decimal period for a comma and groups the whole part. If
  // numberText gives "1234.5" for 1234.5, -1234.5 becomes "−1.234,5".
  std::string text = time::numberText(std::fabs(value));
  std::size_t dot = text.find('.');
  std::string whole = text.substr(0, dot);
  std::string out = (value < 0 ? "\u2212" : "") + groupThousands(whole);
  if (dot != std::string::npos) out += "," + text.substr(dot + 1);
  return out;
}

std::optional<std::string> readAmount(std::string_view input, bool money) {
  // Reads one amount in the filter's own form. Money goes through parseMoney and is written back
  // in currency units. Plain numbers drop periods as grouping and turn commas into decimal points,
  // so "1.000,50" becomes 1000.5.
  auto one = [&](std::string_view text) -> std::optional<std::string> {
    std::string t = trim(text);
    if (money) {
      auto cents = parseMoney(t);
      if (!cents) return std::nullopt;
      return time::numberText(static_cast<double>(*cents) / 100);
    }
    std::string plain;
    for (char c : t) {
      if (c == '.') continue;
      plain += c == ',' ? '.' : c;
    }
    if (!plainNumber(plain)) return std::nullopt;
    return time::numberText(std::strtod(plain.c_str(), nullptr));
  };
  std::string text = trim(input);
  if (text.empty()) return std::nullopt;
  // A leading `<` or `>` is kept as typed and the rest is read as one amount.
  if (text[0] == '<' || text[0] == '>') {
    auto n = one(std::string_view(text).substr(1));
    if (!n) return std::nullopt;
    return text.substr(0, 1) + *n;
  }
  // A plain hyphen does not split here, so "-5" stays a negative number. Only an en dash, a hyphen
  // with spaces around it, or ".." separate the two ends of a range.
  if (auto parts = splitAt(text, {"–", " - ", ".."}, false)) {
    auto a = one(parts->first);
    auto b = one(parts->second);
    if (!a || !b) return std::nullopt;
    return *a + ".." + *b;
  }
  return one(text);
}

}  // namespace folian::lists
