/*
 * Implements the schema rule vocabulary: shape checks for days and stamps, dotted paths for
 * problem messages, field lookup within a JSON object, and factories that return Rule closures.
 * Each closure checks one value and appends "<path>: <problem>" strings to the shared Problems
 * list. object and listOf recurse by building child Paths on the stack and calling nested rules.
 * Most rules report at most one problem for their own value, stopping at the first fault.
 */
#include "records/schema.h"

#include <cmath>
#include <unordered_set>

#include "folian/records/ids.h"
#include "folian/time/dates.h"
#include "folian/unicode.h"

namespace folian::records::schema {
namespace {

// Returns false when the range runs past the end, so callers can test positions without checking
// the length first.
bool digits(std::string_view s, std::size_t from, std::size_t count) {
  if (from + count > s.size()) return false;
  for (std::size_t i = from; i < from + count; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

void problem(Problems& out, const Path& path, std::string_view what) {
  std::string message = path.str();
  message += ": ";
  message += what;
  out.push_back(std::move(message));
}

}  // namespace

bool isDay(std::string_view s) {
  // YYYY-MM-DD naming a real day of the proleptic Gregorian calendar.
  if (s.size() != 10 || !digits(s, 0, 4) || s[4] != '-' || !digits(s, 5, 2) || s[7] != '-' || !digits(s, 8, 2))
    return false;
  int year = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
  int month = (s[5] - '0') * 10 + (s[6] - '0');
  int day = (s[8] - '0') * 10 + (s[9] - '0');
  // Feb 29 is allowed only in leap years: 2024-02-29 and 2000-02-29 pass, while 2023-02-29 and
  // 1900-02-29 fail.
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool isTimeOfDay(std::string_view s) { return time::isTimeOfDay(s); }

bool isStamp(std::string_view s) {
  // ^\d{4}-\d{2}-\d{2}(T\d{2}:\d{2}(:\d{2})?)?$
  if (s.size() < 10 || !digits(s, 0, 4) || s[4] != '-' || !digits(s, 5, 2) || s[7] != '-' ||
      !digits(s, 8, 2))
    return false;
  // The date part is only checked for shape here, not for being a real day, so "2023-02-30"
  // passes; day() is the stricter form.
  if (s.size() == 10) return true;
  // Only 16 characters (with minutes) or 19 (with seconds) are accepted past a bare date, so a
  // trailing zone such as "Z" fails.
  if (s.size() != 16 && s.size() != 19) return false;
  if (s[10] != 'T' || !digits(s, 11, 2) || s[13] != ':' || !digits(s, 14, 2)) return false;
  return s.size() == 16 || (s[16] == ':' && digits(s, 17, 2));
}

// Writes the ancestors first, from root to leaf. The root writes nothing and its children add no
// leading dot, so a field "tags" with index 2 under the root reads "tags.2".
void Path::appendTo(std::string& out) const {
  if (!parent_) return;
  parent_->appendTo(out);
  if (!parent_->empty()) out += '.';
  if (index_ == SIZE_MAX)
    out += name_;
  else
    out += std::to_string(index_);
}

std::string Path::str() const {
  std::string out;
  appendTo(out);
  return out;
}

std::string operator+(const Path& path, std::string_view text) {
  std::string out = path.str();
  out += text;
  return out;
}

namespace {

// One of 64 bits for a key, by its length and first byte.
std::uint64_t keyBit(std::string_view key) {
  // Example: "id" has length 2 and first byte 105, giving bit (14 + 105) & 63 = 55. Different keys
  // may share a bit, which only costs a search; a key whose bit is clear is certainly absent.
  unsigned first = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
  return std::uint64_t{1} << ((key.size() * 7 + first) & 63);
}

}  // namespace

void checkFields(const json::Value& object, const std::vector<Field>& fields, const Path& path,
                 Problems& out) {
  // Fields are looked up in table order, which is mostly the members' order:
  // each search starts after the last member found, and a key whose bit is
  // not among the members' bits is absent without a search.
  const json::Members& members = object.members();
  // present is the union of the members' bits, a 64-bit filter built once per call; object must be
  // a JSON object, which object() checks before calling.
  std::uint64_t present = 0;
  for (const json::Member& m : members) present |= keyBit(m.first);
  std::size_t next = 0;
  auto find = [&](std::string_view key) -> const json::Value* {
    if (!(present & keyBit(key))) return nullptr;
    // The search wraps around from next, so every member is still tried once when fields come out
    // of order; next then moves just past the match.
    for (std::size_t n = 0, i = next; n < members.size(); ++n, i = i + 1 == members.size() ? 0 : i + 1) {
      const std::string& k = members[i].first;
      if (k.size() == key.size() && k == key) {
        next = i + 1 == members.size() ? 0 : i + 1;
        return &members[i].second;
      }
    }
    return nullptr;
  };
  // Every field is checked, so one object can report several problems. A missing optional field is
  // skipped and its rule never runs.
  for (const Field& f : fields) {
    Path p(path, f.name);
    const json::Value* v = find(f.name);
    if (!v) {
      if (f.required) problem(out, p, "is required");
      continue;
    }
    f.rule(*v, p, out);
  }
}

Rule text(std::size_t min, std::size_t max) {
  return [min, max](const json::Value& v, const Path& path, Problems& out) {
    if (!v.isString()) return problem(out, path, "must be text");
    // With no limits the UTF-16 length is never computed.
    if (min == 0 && max == SIZE_MAX) return;
    std::size_t n = unicode::utf16Length(v.asString());
    if (n < min || n > max) {
      // Example: text(1, 200) on "" reports "must have 1 to 200 characters", and text(3) on "ab"
      // reports "must have at least 3 characters".
      std::string what = max == SIZE_MAX ? "must have at least " + std::to_string(min) + " characters"
                                         : "must have " + std::to_string(min) + " to " +
                                               std::to_string(max) + " characters";
      problem(out, path, what);
    }
  };
}

Rule textOrNull(std::size_t max) {
  Rule t = text(0, max);
  return [t](const json::Value& v, const Path& path, Problems& out) {
    if (!v.isNull()) t(v, path, out);
  };
}

// what is kept as a view, so its characters must outlive the rule; stamp() and day() pass
// literals.
Rule pattern(bool (*test)(std::string_view), std::string_view what) {
  return [test, what](const json::Value& v, const Path& path, Problems& out) {
    if (!v.isString() || !test(v.asString())) problem(out, path, what);
  };
}

Rule stamp() { return pattern(isStamp, "must be a date or a date and time"); }

Rule stampOrNull() {
  Rule s = stamp();
  return [s](const json::Value& v, const Path& path, Problems& out) {
    if (!v.isNull()) s(v, path, out);
  };
}

Rule day() { return pattern(isDay, "must be a day (YYYY-MM-DD)"); }

Rule boolean() {
  return [](const json::Value& v, const Path& path, Problems& out) {
    if (!v.isBool()) problem(out, path, "must be true or false");
  };
}

Rule trueOnly() {
  return [](const json::Value& v, const Path& path, Problems& out) {
    if (!v.isBool() || !v.asBool()) problem(out, path, "must be true when present");
  };
}

Rule integer(double min, double max) {
  return [min, max](const json::Value& v, const Path& path, Problems& out) {
    double d = v.asNumber();
    // NaN fails the whole-number test because NaN never equals itself, and 2.5 fails because floor
    // gives 2.
    if (!v.isNumber() || d != std::floor(d) || d < min || d > max) {
      std::string what = "must be a whole number";
      // Bounds beyond ±1e300 count as unlimited and are left out of the message. A range with only
      // an upper bound gets no range text.
      if (min > -1e300 && max < 1e300) {
        what += " from " + json::write(json::Value(min)) + " to " + json::write(json::Value(max));
      } else if (min > -1e300) {
        what += ", " + json::write(json::Value(min)) + " or more";
      }
      problem(out, path, what);
    }
  };
}

Rule number() {
  return [](const json::Value& v, const Path& path, Problems& out) {
    if (!v.isNumber() || !std::isfinite(v.asNumber())) problem(out, path, "must be a number");
  };
}

Rule oneOf(std::initializer_list<std::string_view> values) {
  // The values are copied to strings so the rule does not depend on the initializer list. Matching
  // is exact and case-sensitive, and the message lists the values joined by ", ".
  std::vector<std::string> allowed(values.begin(), values.end());
  std::string list;
  for (const auto& a : allowed) list += (list.empty() ? "" : ", ") + a;
  return [allowed, list](const json::Value& v, const Path& path, Problems& out) {
    if (v.isString())
      for (const auto& a : allowed)
        if (a == v.asString()) return;
    problem(out, path, "must be one of " + list);
  };
}

Rule ref() {
  return [](const json::Value& v, const Path& path, Problems& out) {
    if (!v.isString() || !isRecordId(v.asString())) problem(out, path, "must be a record identifier");
  };
}

Rule refOrNull() {
  Rule r = ref();
  return [r](const json::Value& v, const Path& path, Problems& out) {
    if (!v.isNull()) r(v, path, out);
  };
}

Rule refList(bool unique) {
  return [unique](const json::Value& v, const Path& path, Problems& out) {
    if (!v.isArray()) return problem(out, path, "must be a list of record identifiers");
    const json::Array& items = v.items();
    // Views into items stay valid while the rule runs, which is as long as seen lives.
    std::unordered_set<std::string_view> seen;  // for long lists; short ones are searched
    for (std::size_t i = 0; i < items.size(); ++i) {
      const json::Value& item = items[i];
      if (!item.isString() || !isRecordId(item.asString()))
        return problem(out, path, "must be a list of record identifiers");
      if (!unique) continue;
      const std::string& id = item.asString();
      bool repeated = false;
      // Lists of up to 16 items compare each id with the earlier ones; longer lists use the set. A
      // bad item or the first repeat reports a single problem and stops the check.
      if (items.size() <= 16) {
        for (std::size_t j = 0; j < i && !repeated; ++j) repeated = items[j].asString() == id;
      } else {
        repeated = !seen.insert(id).second;
      }
      if (repeated) return problem(out, path, "must not list a record twice");
    }
  };
}

Rule textList(std::size_t maxItems, std::size_t maxLength) {
  return [maxItems, maxLength](const json::Value& v, const Path& path, Problems& out) {
    // Every fault gives the same message: a non-list, too many items, a non-text item or one that
    // is too long.
    if (!v.isArray() || v.size() > maxItems) return problem(out, path, "must be a list of texts");
    for (const json::Value& item : v.items())
      if (!item.isString() || unicode::utf16Length(item.asString()) > maxLength)
        return problem(out, path, "must be a list of texts");
  };
}

Rule object(std::vector<Field> fields) {
  return [fields](const json::Value& v, const Path& path, Problems& out) {
    if (!v.isObject()) return problem(out, path, "must be a structure");
    checkFields(v, fields, path, out);
  };
}

Rule anyObject() {
  return [](const json::Value& v, const Path& path, Problems& out) {
    if (!v.isObject()) problem(out, path, "must be a structure");
  };
}

Rule anyList() {
  return [](const json::Value& v, const Path& path, Problems& out) {
    if (!v.isArray()) problem(out, path, "must be a list");
  };
}

Rule listOf(Rule item, std::size_t maxItems, std::string_view tooMany) {
  std::string many(tooMany);
  return [item, maxItems, many](const json::Value& v, const Path& path, Problems& out) {
    if (!v.isArray()) return problem(out, path, "must be a list");
    if (v.size() > maxItems)
      return problem(out, path,
                     many.empty() ? "must have at most " + std::to_string(maxItems) + " entries" : many);
    // Unlike the other list rules, each item is checked on its own path, such as "items.3". All
    // items are checked, so several problems can come back.
    for (std::size_t i = 0; i < v.size(); ++i) item(v.items()[i], Path(path, i), out);
  };
}

Rule orNull(Rule rule) {
  return [rule](const json::Value& v, const Path& path, Problems& out) {
    if (!v.isNull()) rule(v, path, out);
  };
}

Rule both(Rule a, Rule b) {
  return [a, b](const json::Value& v, const Path& path, Problems& out) {
    // b only runs when a added nothing, so a value of the wrong kind reports a's problem alone,
    // not b's as well.
    std::size_t before = out.size();
    a(v, path, out);
    if (out.size() == before) b(v, path, out);
  };
}

}  // namespace folian::records::schema
