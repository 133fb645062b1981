// The filter language of list pages: a list of clauses carried in the
// address (`f`), how each kind of field matches a record's value, the chips
// the filter bar shows, and the readers of what the owner types into the
// bar's dialogs.
//
// A filter is `key:value,value;-key:value;…`. A key beginning with `-`
// negates its clause; a value is plain (up to the next `,` or `;`) or a
// double-quoted string in which a backslash escapes the next character; the
// value `none` means "no value". Clauses that cannot be read or do not suit
// the page's fields are kept as unknown clauses: shown, written back as they
// came, ignored in matching.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folian/json.h"

namespace folian::lists {

enum class Kind { select, ref, multi, date, number, money, boolean, text };
std::string_view kindName(Kind kind);

struct Option {
  std::string value;
  std::string label;
};

// One field of a list page's table. Reading the value from a record is the
// page's business; the filter sees a JSON value: a string, a list of
// strings, a number, a bool, or null.
struct Field {
  std::string key;
  std::string label;
  Kind kind = Kind::text;
  std::vector<Option> options;
  std::vector<std::string> refTypes;  // for ref fields, the record types referred to
  bool sort = false;
  bool group = false;
};
using Fields = std::vector<Field>;

const Field* findField(const Fields& fields, std::string_view key);

struct Clause {
  std::string text;  // the clause as it came (unknown clauses are written back as this)
  std::string key;   // without the `-`
  bool negated = false;
  std::vector<std::string> values;  // duplicates dropped
  bool valid = false;
};

struct Filter {
  std::vector<Clause> clauses;
  // Over 2048 characters, more than 20 clauses, or a clause of more than 50
  // values: nothing applies.
  bool tooLong = false;
  std::vector<const Clause*> applying() const;
};

inline constexpr std::size_t kMaxFilterLength = 2048;  // UTF-16 code units
inline constexpr std::size_t kMaxClauses = 20;
inline constexpr std::size_t kMaxValues = 50;

// Reads a filter for a table of fields; date spans are checked against today.
Filter parseFilter(std::string_view text, const Fields& fields, std::string_view today);

// A value as the address writes it: plain when it is letters, digits, `.`,
// `_`, `@` and `-`, optionally after `<` or `>`; otherwise quoted with `\`
// and `"` escaped.
std::string writeValue(std::string_view value);
// A valid clause from its parts; an unknown one as it came.
std::string writeClause(const Clause& clause);
// The clauses joined by `;` (empty when there are none).
std::string writeFilter(const std::vector<Clause>& clauses);
Clause makeClause(std::string key, bool negated, std::vector<std::string> values);

// ---- date spans ----

struct Span {
  std::optional<std::string> from;  // open when absent
  std::optional<std::string> to;
};

struct Preset {
  std::string_view key;
  std::string_view label;
};
inline constexpr Preset kDatePresets[] = {{"today", "Today"},
                                          {"tomorrow", "Tomorrow"},
                                          {"this-week", "This week"},
                                          {"next-week", "Next week"},
                                          {"last-week", "Last week"},
                                          {"this-month", "This month"},
                                          {"last-30-days", "Last 30 days"},
                                          {"this-year", "This year"},
                                          {"overdue", "Overdue"}};

// The span of a preset on today; nullopt for another word.
std::optional<Span> presetSpan(std::string_view preset, std::string_view today);
// A preset, a Day, or two sides joined by `..` (a Day, a preset, or open);
// nullopt for both sides open, more than one `..`, an unreadable side, or
// from after to.
std::optional<Span> dateSpan(std::string_view value, std::string_view today);
// A preset's span as the menu hints it ("2. – 8. 3."); "" for a one-day span.
std::string spanHint(const Span& span);

// ---- matching ----

// Whether a valid clause matches a value of its field (negation included).
bool matches(const Clause& clause, const Field& field, const json::Value& value,
             std::string_view today);
// Whether `folded` (normalizeText) contains the folded search.
bool searchHit(std::string_view foldedSearch, std::string_view text);

// ---- chips ----

struct Chip {
  std::size_t index = 0;  // the clause's place in the filter
  std::string text;       // the clause as written
  bool unknown = false;
  std::string key;
  std::string label;   // the field's label
  std::string op;      // "is", "is not", "is empty", …; "" for a bool's yes
  std::string values;  // the values as shown
  bool negated = false;
  std::vector<std::string> raw;  // the clause's values as written
  bool quick = false;            // the clause of the quick filter that is on
};
// The chip of a clause: its field's label, the operator and the values.
Chip chipOf(const Clause& clause, std::size_t index, const Fields& fields, std::string_view today);
json::Value chipToJson(const Chip& chip);

// ---- typed input ----

// "1. 10. – 31. 10.": one or two dates split at a hyphen between spaces, an
// en or em dash, "..", or a hyphen right after a period; the first read near
// today, the second near the first. Gives a span value for the filter or
// the message to show.
struct BetweenResult {
  std::optional<std::string> value;
  std::string error;
};
BetweenResult readBetween(std::string_view text, std::string_view today);

// "10", ">1.000", "<5", "1–5", "1.000,50 .. 2.000": a filter value for a
// number or money field; nullopt when unreadable. Numbers use periods as
// thousands separators and a decimal comma; money reads as parseMoney and is
// written back in currency units.
std::optional<std::string> readAmount(std::string_view text, bool money);

// Cents of a typed amount of money ("1.234,56 €", "-12,50", "12"); nullopt
// when it cannot be read.
std::optional<std::int64_t> parseMoney(std::string_view text);
// "1.234,56 €" (with a no-break space); "−0,05 €".
std::string formatMoney(std::int64_t cents);
// A number with "." grouping thousands and a decimal comma ("1.234,5").
std::string formatNumber(double value);

}  // namespace folian::lists
