// The todo view, statuses, context and order keys.
#include "folian/time/todos.h"

#include <algorithm>
#include <cmath>

#include "folian/records/ids.h"
#include "folian/records/indexes.h"
#include "folian/records/model.h"
#include "folian/time/dates.h"
#include "folian/unicode.h"

namespace folian::time {
namespace {

using json::Value;

// Yields the string only when the value is a JSON string; any other type, null included, gives
// nullopt, while an empty string stays an empty string.
std::optional<std::string> text(const Value& v) {
  if (!v.isString()) return std::nullopt;
  return v.asString();
}

// Appends the member only when the optional holds a value, so absent fields are left out of the
// object rather than written as null.
void put(json::Members& m, std::string_view key, const std::optional<std::string>& v) {
  if (v) m.emplace_back(std::string(key), *v);
}

// ---- order keys ----

constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// The smallest integer part: head 'A' announces 27 characters, and all its digits are '0'. split
// refuses it as a whole key, so rankBetween can always make a key before any valid one.
const std::string kSmallestInteger = "A" + std::string(26, '0');

// Maps a character to its base-62 digit: 0-9 are 0-9, A-Z are 10-35 and a-z are 36-61, matching
// kDigits. Plain ASCII comparison of keys therefore agrees with digit order; -1 marks a character
// outside the alphabet.
int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 36;
  return -1;
}

// The length of the integer part a head letter announces, or 0 for no letter.
std::size_t integerLength(char head) {
  // Lowercase heads grow with the length: 'a' announces 2 characters, head included, 'b' announces
  // 3, and so on up to 'z' with 27.
  if (head >= 'a' && head <= 'z') return static_cast<std::size_t>(head - 'a' + 2);
  // Uppercase heads shrink instead: 'Z' announces 2 and 'A' announces 27. Longer uppercase
  // integers thus sort before shorter ones, and every uppercase integer sorts before every
  // lowercase one.
  if (head >= 'A' && head <= 'Z') return static_cast<std::size_t>('Z' - head + 2);
  return 0;
}

// A valid key cut into its integer part (the head letter plus the digits it announces) and the
// fraction that follows.
struct Split {
  std::string integer;
  std::string fraction;
};

// Validates a key and cuts it. The head must be a letter, the key at least as long as its integer
// part, and every character a base-62 digit; "a1V" splits into "a1" and "V".
Result<Split> split(const std::string& key) {
  if (key.empty()) return OpError::invalid("invalid rank " + key);
  std::size_t n = integerLength(key[0]);
  if (n == 0) return OpError::invalid("invalid rank head " + key.substr(0, 1));
  if (key.size() < n || key == kSmallestInteger) return OpError::invalid("invalid rank " + key);
  for (char c : key)
    if (digitValue(c) < 0) return OpError::invalid("invalid rank " + key);
  Split s{key.substr(0, n), key.substr(n)};
  // No key could be made between "a1V" and "a1V0", so a fraction may not end in '0'.
  if (!s.fraction.empty() && s.fraction.back() == '0') return OpError::invalid("invalid rank " + key);
  return s;
}

// Adds one to an integer part, carrying from the rightmost digit. When every digit overflows, the
// head moves on and the length changes with it: "az" gives "b00", "Yzz" gives "Z0", and "Zz"
// crosses to "a0". There is no value past head 'z' with all digits 'z'.
std::optional<std::string> increment(const std::string& integer) {
  char head = integer[0];
  std::string digits = integer.substr(1);
  bool carry = true;
  for (std::size_t i = digits.size(); i-- > 0 && carry;) {
    int d = digitValue(digits[i]) + 1;
    carry = d == 62;
    digits[i] = kDigits[carry ? 0 : d];
  }
  if (!carry) return head + digits;
  if (head == 'Z') return std::string("a0");
  if (head == 'z') return std::nullopt;
  char next = static_cast<char>(head + 1);
  // Lowercase heads gain a digit and uppercase heads lose one, keeping the length that
  // integerLength announces.
  if (next > 'a') digits.push_back('0');
  else digits.pop_back();
  return next + digits;
}

// Subtracts one with borrowing, the mirror of increment: "b00" gives "az", "Z0" gives "Yzz", and
// "a0" crosses to "Zz". There is nothing below the smallest integer.
std::optional<std::string> decrement(const std::string& integer) {
  char head = integer[0];
  std::string digits = integer.substr(1);
  bool borrow = true;
  for (std::size_t i = digits.size(); i-- > 0 && borrow;) {
    int d = digitValue(digits[i]) - 1;
    borrow = d == -1;
    digits[i] = kDigits[borrow ? 61 : d];
  }
  if (!borrow) return head + digits;
  if (head == 'a') return std::string("Zz");
  if (head == 'A') return std::nullopt;
  char prev = static_cast<char>(head - 1);
  if (prev < 'Z') digits.push_back('z');
  else digits.pop_back();
  return prev + digits;
}

// Builds a digit string sorting strictly between fractions x and y. A missing y means no upper
// bound, x is expected to sort before y, and positions past the end of x count as '0'. With x
// empty and no y it picks digit 31, 'V'; with x "1" and y "2" no digit fits between, so it keeps
// '1' and recurses to "1V".
std::string midpoint(const std::string& x, const std::optional<std::string>& y) {
  if (y) {
    std::size_t n = 0;
    while (n < y->size() && (n < x.size() ? x[n] : '0') == (*y)[n]) ++n;
    // A shared prefix is copied, and only the remainder is split.
    if (n > 0) return y->substr(0, n) + midpoint(n < x.size() ? x.substr(n) : "", y->substr(n));
  }
  int dx = x.empty() ? 0 : digitValue(x[0]);
  int dy = y ? digitValue((*y)[0]) : 62;
  // There is room for a digit in between, so take the middle one, rounding up.
  if (dy - dx > 1) return std::string(1, kDigits[(dx + dy + 1) / 2]);
  // y's first digit is one above x's, and as a proper prefix of y it sorts below y.
  if (y && y->size() > 1) return y->substr(0, 1);
  // Keep x's first digit and find a tail above the rest of x, with no upper bound.
  return std::string(1, x.empty() ? '0' : x[0]) + midpoint(x.empty() ? "" : x.substr(1), std::nullopt);
}

// ---- views ----

std::optional<std::string> dayOfStamp(const std::optional<std::string>& s) {
  // A stamp shorter than ten characters yields no day.
  if (!s || s->size() < 10) return std::nullopt;
  return s->substr(0, 10);
}

}  // namespace

TodoView toView(const records::Record& item) {
  TodoView v;
  v.record = item;
  v.id = item["id"].asString();
  v.text = item["title"].asString();
  const Value& task = item["task"];
  v.done = text(task["done"]);
  // An empty done string counts as not done.
  if (v.done && v.done->empty()) v.done.reset();
  v.status = task["status"].asString();
  v.rank = text(task["rank"]);
  v.deadline = text(task["deadline"]);
  v.repeat = text(task["repeat"]);
  const Value& links = item["links"];
  v.project = text(links["project"]);
  std::optional<std::string> place = text(links["place"]);
  // The context is the place link when there is one, else the project link.
  v.context = place ? place : v.project;
  for (const Value& p : links["people"].items())
    if (p.isString()) v.people.push_back(p.asString());
  v.about = text(links["about"]);
  const Value& t = item["time"];
  // A time object takes precedence over task.day. The day is the start stamp's first ten
  // characters, and unless allDay is true the clock time is the five characters from position 11.
  if (t.isObject()) {
    const std::string& start = t["start"].asString();
    v.day = dayOfStamp(start);
    if (!t["allDay"].asBool() && start.size() >= 16) v.time = start.substr(11, 5);
  } else {
    v.day = text(task["day"]);
  }
  // A duration is set only when the task stores a number. With a time object whose start and end
  // both parse, it is replaced by their difference divided by kMsPerMinute.
  if (task["duration"].isNumber()) {
    v.duration = task["duration"].asNumber();
    if (t.isObject()) {
      auto a = parseStamp(t["start"].asString());
      auto b = parseStamp(t["end"].asString());
      if (a && b) v.duration = static_cast<double>((*b - *a) / kMsPerMinute);
    }
  }
  const Value& first = item["reminders"].items().empty() ? Value() : item["reminders"].items()[0];
  if (first.isObject()) {
    if (auto own = reminderFromJson(first)) {
      own->from.reset();
      v.reminder = own;
    }
    // fired, snoozed and accept are read even when reminderFromJson rejects the entry.
    v.fired = text(first["fired"]);
    v.snoozed = text(first["snoozed"]);
    if (first["accept"].isBool()) v.accept = first["accept"].asBool();
  }
  return v;
}

// Starts from the record's own members minus those the view rebuilds, then appends the flattened
// fields. The title is written as null and its text goes to text, and slug is derived again from
// the id.
Value todoViewToJson(const TodoView& v, const records::VaultState* state) {
  json::Members m;
  for (const auto& [key, value] : v.record.members()) {
    if (key == "title" || key == "slug" || key == "type" || key == "task" || key == "time" || key == "links" ||
        key == "reminders" || key == "body")
      continue;
    m.emplace_back(key, value);
  }
  m.emplace_back("type", "todo");
  m.emplace_back("slug", records::idSuffix(v.id));
  m.emplace_back("title", Value());
  m.emplace_back("text", v.text);
  m.emplace_back("done", v.done ? Value(*v.done) : Value());
  m.emplace_back("status", v.status);
  put(m, "rank", v.rank);
  put(m, "deadline", v.deadline);
  put(m, "repeat", v.repeat);
  put(m, "project", v.project);
  put(m, "context", v.context);
  // contextColor needs the vault to resolve the context record, so it is left out when state is
  // null or the id does not resolve.
  if (state && v.context)
    if (const records::Record* context = state->getRecord(*v.context))
      m.emplace_back("contextColor", colourOf(*context));
  json::Array people(v.people.begin(), v.people.end());
  m.emplace_back("people", Value(std::move(people)));
  put(m, "about", v.about);
  put(m, "day", v.day);
  put(m, "time", v.time);
  if (v.duration) m.emplace_back("duration", *v.duration);
  // A fixed reminder time is written as it stands; otherwise the relative offset is written.
  if (v.reminder) m.emplace_back("reminder", v.reminder->at ? Value(*v.reminder->at) : Value(v.reminder->offset));
  put(m, "fired", v.fired);
  put(m, "snoozed", v.snoozed);
  if (v.accept) m.emplace_back("accept", *v.accept);
  return Value(std::move(m));
}

const std::vector<TodoView>& allTodoViews(const records::VaultState& state) {
  return state.memo<std::vector<TodoView>>("todos:views", [&] {
    std::vector<TodoView> views;
    for (const records::Record& r : records::recordsWithFacet(state, "task")) views.push_back(toView(r));
    return views;
  });
}

// Returns nullopt both for an unknown id and for a record without a task facet.
std::optional<TodoView> todoById(const records::VaultState& state, std::string_view id) {
  const records::Record* r = state.getRecord(id);
  if (!r || !records::hasFacet(*r, "task")) return std::nullopt;
  return toView(*r);
}

bool isStatus(std::string_view status) {
  return std::find(std::begin(kStatuses), std::end(kStatuses), status) != std::end(kStatuses);
}

// Any status other than doing, waiting and done, including unknown values, is labelled To do.
std::string_view statusLabel(std::string_view status) {
  if (status == "doing") return "Doing";
  if (status == "waiting") return "Waiting";
  if (status == "done") return "Done";
  return "To do";
}

std::string statusOf(const TodoView& view) {
  if (view.done) return "done";
  if (view.status == "doing" || view.status == "waiting") return view.status;
  return "todo";
}

// An explicit project link wins; otherwise a context whose id types as project counts as the
// project.
std::optional<std::string> projectOf(const TodoView& view) {
  if (view.project) return view.project;
  if (view.context && records::typeOfId(*view.context) == "project") return view.context;
  return std::nullopt;
}

std::optional<std::string> placeOf(const TodoView& view) {
  if (view.context && records::typeOfId(*view.context) == "place") return view.context;
  return std::nullopt;
}

// An outer nullopt means leave the project link alone, and an engaged value holding nullopt means
// clear it. A project link that differs from the context is kept. Otherwise a project-typed new
// context becomes the project and any other context clears it, with no patch when that equals
// projectOf.
std::optional<std::optional<std::string>> projectPatch(const TodoView& view,
                                                       const std::optional<std::string>& context) {
  if (view.project && view.project != view.context) return std::nullopt;
  std::optional<std::string> next;
  if (context && records::typeOfId(*context) == "project") next = context;
  if (next == projectOf(view)) return std::nullopt;
  return std::optional<std::optional<std::string>>(next);
}

// A non-empty color field wins. Otherwise the id is hashed with 32-bit FNV-1a over its UTF-16 code
// units, splitting code points above U+FFFF into surrogate pairs. The hash modulo 6 picks a
// palette entry, so an id always maps to the same colour.
std::string colourOf(const Value& record) {
  static const char* kPalette[] = {"blue", "plum", "crimson", "brown", "teal", "orange"};
  if (record["color"].isString() && !record["color"].asString().empty()) return record["color"].asString();
  std::uint32_t h = 2166136261u;
  auto mix = [&](std::uint32_t unit) {
    h ^= unit;
    h *= 16777619u;
  };
  for (char32_t c : unicode::decodeUtf8(record["id"].asString())) {
    if (c < 0x10000) {
      mix(c);
    } else {
      mix(0xD800 + ((c - 0x10000) >> 10));
      mix(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return kPalette[h % 6];
}

bool isRank(std::string_view key) {
  // Keys longer than 64 characters are rejected before they are split.
  if (key.empty() || key.size() > 64) return false;
  return split(std::string(key)).ok();
}

std::string defaultRank(std::string_view id) {
  std::string suffix = records::idSuffix(id);
  std::string body;
  for (char c : suffix) {
    if (body.size() == 26) break;
    body.push_back(digitValue(c) < 0 ? '0' : c);
  }
  body.resize(26, '0');
  return "a0" + body + "V";
}

std::string rankOf(const TodoView& view) { return view.rank ? *view.rank : defaultRank(view.id); }

// Equal keys, such as ids whose suffixes differ only in characters replaced by '0', are ordered by
// id, so sorting stays deterministic.
bool compareRank(const TodoView& a, const TodoView& b) {
  std::string ra = rankOf(a), rb = rankOf(b);
  return ra != rb ? ra < rb : a.id < b.id;
}

// Returns a key sorting strictly between the optional bounds a and b. It prefers a bare integer
// part one step from a bound and adds a fraction only when no integer fits: "a0" and "a5" give
// "a1", while "a0" and "a1" give "a0V".
Result<std::string> rankBetween(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // Bounds that are equal or out of order are not an error: b is dropped, and a key after a is
  // made.
  if (a && b && *a >= *b) return rankBetween(a, std::nullopt);
  if (!a) {
    // With no bounds at all, the first key is a0.
    if (!b) return std::string("a0");
    auto sb = split(*b);
    if (!sb) return sb.error();
    // Nothing sorts below the smallest integer, so the key goes into its fraction, below b's
    // fraction.
    if (sb->integer == kSmallestInteger) return sb->integer + midpoint("", sb->fraction);
    // b's integer part alone sorts before b, since b's fraction is non-empty.
    if (!sb->fraction.empty()) return sb->integer;
    auto dec = decrement(sb->integer);
    if (!dec) return OpError::invalid("rank underflow");
    return *dec;
  }
  auto sa = split(*a);
  if (!sa) return sa.error();
  if (!b) {
    // After a comes the next integer part; past the largest integer, a fraction above a's is used
    // instead.
    if (auto inc = increment(sa->integer)) return *inc;
    return sa->integer + midpoint(sa->fraction, std::nullopt);
  }
  auto sb = split(*b);
  if (!sb) return sb.error();
  // With the same integer part, only the fractions differ, and the midpoint of the two fractions
  // is used.
  if (sa->integer == sb->integer) return sa->integer + midpoint(sa->fraction, sb->fraction);
  auto inc = increment(sa->integer);
  if (!inc) return OpError::invalid("rank overflow");
  // The next integer is used only if it still sorts before b; otherwise a's integer gets a
  // fraction above a's.
  if (*inc < *b) return *inc;
  return sa->integer + midpoint(sa->fraction, std::nullopt);
}

// Makes n ascending keys between a and b by placing the middle key first, then recursing with (n -
// 1) / 2 keys to its left and the rest to its right. For n = 4 that is 1 key left and 2 right; a
// non-positive n gives none.
Result<std::vector<std::string>> ranksBetween(const std::optional<std::string>& a,
                                              const std::optional<std::string>& b, int n) {
  if (n <= 0) return std::vector<std::string>();
  auto mid = rankBetween(a, b);
  if (!mid) return mid.error();
  int before = (n - 1) / 2;
  auto left = ranksBetween(a, *mid, before);
  if (!left) return left.error();
  auto right = ranksBetween(*mid, b, n - 1 - before);
  if (!right) return right.error();
  std::vector<std::string> out = std::move(left).value();
  out.push_back(*mid);
  out.insert(out.end(), right->begin(), right->end());
  return out;
}

const Result<std::string>& topRank(const records::VaultState& state) {
  return state.memo<Result<std::string>>("todo:minRank", [&]() -> Result<std::string> {
    std::optional<std::string> smallest;
    for (const records::Record& r : records::recordsWithFacet(state, "task")) {
      const Value& stored = r["task"]["rank"];
      // A stored key that is no valid order key cannot be placed before.
      std::string key = stored.isString() ? stored.asString() : defaultRank(r["id"].asString());
      if (!isRank(key)) continue;
      if (!smallest || key < *smallest) smallest = key;
    }
    return rankBetween(std::nullopt, smallest);
  });
}

bool isRepeat(std::string_view repeat) {
  return repeat == "daily" || repeat == "weekly" || repeat == "monthly" || repeat == "yearly";
}

// Any repeat other than weekly, monthly or yearly advances one day; yearly adds twelve months
// through addMonths.
std::optional<std::string> nextRepeatDay(std::string_view day, std::string_view repeat) {
  if (repeat == "weekly") return addDays(day, 7);
  if (repeat == "monthly") return addMonths(day, 1);
  if (repeat == "yearly") return addMonths(day, 12);
  return addDays(day, 1);
}

// Adds offset minutes to time on the first ten characters of day, flooring so a sum of 90.5 counts
// as 90. The result ends in :00 seconds, or is nullopt if addMinutes fails.
std::optional<std::string> dayTimePlus(std::string_view day, std::string_view time, double offset) {
  double minutes = minutesOf(time) + offset;
  auto stamp = addMinutes(day.substr(0, 10), static_cast<std::int64_t>(std::floor(minutes)));
  if (!stamp) return std::nullopt;
  return stamp->substr(0, 16) + ":00";
}

std::optional<std::string> todoReminderAt(const TodoView& view) {
  if (!view.reminder) return std::nullopt;
  if (view.reminder->at) {
    const std::string& at = *view.reminder->at;
    return at.size() == 16 ? at + ":00" : at;
  }
  if (!view.day) return std::nullopt;
  return dayTimePlus(*view.day, view.time ? *view.time : "09:00", view.reminder->offset);
}

}  // namespace folian::time
