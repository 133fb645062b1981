/*
 * Parses a quick-entry line into a QuickResult: a kind, title, people, context, day, time,
 * duration, reminder, deadline and repeat rule. It also produces chips marking the recognized
 * spans and possibly a suggestion to link a person. parseQuick strips a leading "note:", which
 * sets the kind to "note", and tokenizes the rest. Walk::run then tries each unconsumed token
 * against the readers in a fixed order, and Walk::finish fills defaults, builds the title from
 * unconsumed tokens and sorts the chips. The tag and handle tables come from
 * quickLookupFromRecords, memoized per vault state. Chip and suggestion positions are UTF-16
 * offsets, as are those used by acceptSuggestion and unparse.
 */
#include "folian/time/quick.h"

#include <algorithm>

#include "folian/records/ids.h"
#include "folian/records/names.h"
#include "folian/records/text.h"
#include "folian/time/dateparse.h"
#include "folian/time/dates.h"
#include "folian/unicode.h"
#include "time/day_phrase.h"
#include "time/scan.h"

namespace folian::time {
namespace {

using json::Value;
using scan::isAsciiLetter;
using scan::isDigit;
using scan::Token;

// These marks may close a tag, and a lone mark at the end of the title is attached to the previous
// word.
bool isMark(char32_t c) {
  return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?';
}

bool isTagChar(char32_t c) { return isAsciiLetter(c) || isDigit(c) || c == '-'; }

// "#" letter [letters, digits, "-"]* with one optional closing mark: the tag
// in lower case, else nullopt.
std::optional<std::string> tagOf(std::u32string_view t) {
  if (t.size() < 2 || t[0] != '#' || !isAsciiLetter(t[1])) return std::nullopt;
  std::size_t e = 2;
  while (e < t.size() && isTagChar(t[e])) ++e;
  // "#Work." gives "work", but "#a.b" is rejected because the mark is not the last character.
  if (e < t.size() && !(e + 1 == t.size() && isMark(t[e]))) return std::nullopt;
  return scan::lowerUtf8(scan::utf8(t.substr(1, e - 1)));
}

// "@" then a letter or digit and letters, digits or "-"; what follows is free.
std::optional<std::string> handleOf(std::u32string_view t) {
  // "@ana," gives "ana": whatever follows the handle characters is ignored.
  if (t.size() < 2 || t[0] != '@' || !(isAsciiLetter(t[1]) || isDigit(t[1]))) return std::nullopt;
  std::size_t e = 2;
  while (e < t.size() && isTagChar(t[e])) ++e;
  return scan::lowerUtf8(scan::utf8(t.substr(1, e - 1)));
}

// D{1,2} then one of `separators` then D{2}, and nothing else.
bool isClock(std::u32string_view t, bool periodToo) {
  std::size_t e = scan::digitRun(t, 0, 2);
  if (e == 0 || e >= t.size() || !(t[e] == ':' || (periodToo && t[e] == '.'))) return false;
  std::size_t m = scan::digitRun(t, e + 1, 2);
  // The minutes must be exactly two digits, so "9:05" matches but "9:5" and "9:055" do not. Only
  // reminders allow "." as the separator.
  return m - (e + 1) == 2 && m == t.size();
}

std::optional<std::string> repeatOf(std::u32string_view w) {
  if (w == U"day" || w == U"daily" || w == U"dan") return "daily";
  if (w == U"week" || w == U"weekly" || w == U"teden") return "weekly";
  if (w == U"month" || w == U"monthly" || w == U"mesec") return "monthly";
  if (w == U"year" || w == U"yearly" || w == U"leto") return "yearly";
  return std::nullopt;
}

class Walk {
 public:
  Walk(std::u32string_view text, std::vector<Token> tokens, const QuickOptions& options,
       QuickResult& result)
      : text_(text),
        tokens_(std::move(tokens)),
        options_(options),
        r_(result),
        consumed_(tokens_.size(), false) {}

  // Tags and mentions are checked first, even in notes; for a note nothing else is read, so the
  // rest stays in the title. A reader that returns true ends the work on this token. Tokens it
  // consumes further ahead are skipped by the consumed_ check.
  void run() {
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      if (consumed_[i]) continue;
      if (tag(i) || mention(i) || r_.kind == "note") continue;
      if (reminder(i) || duration(i) || deadline(i) || repeat(i) || clock(i) || day(i)) continue;
    }
  }

  void finish() {
    // A five-character at is the "HH:MM" set by reminder(). It is joined to the day found anywhere
    // in the line, or to today.
    if (r_.reminder && r_.reminder->at && r_.reminder->at->size() == 5)
      r_.reminder->at = r_.day.value_or(options_.today) + "T" + *r_.reminder->at;
    if (r_.time && !r_.duration) r_.duration = kDefaultDuration;
    if (r_.time && !r_.day) r_.day = options_.today;
    title();
    // The sort is stable, so chips with the same start keep the order in which they were created.
    std::stable_sort(r_.chips.begin(), r_.chips.end(),
                     [](const QuickChip& a, const QuickChip& b) { return a.start < b.start; });
    // suggest dereferences options_.lookup, so it runs only when a lookup was given.
    if (r_.kind == "todo" && options_.lookup) suggest();
  }

 private:
  // The result points into the table held by options_ and is valid only while that table lives.
  const std::string* lookup(const std::unordered_map<std::string, std::string>& table,
                            const std::string& key) const {
    auto it = table.find(key);
    return it == table.end() ? nullptr : &it->second;
  }

  void chip(const char* kind, std::size_t first, std::size_t last, std::optional<std::string> value,
            std::optional<std::string> id = std::nullopt) {
    const Token& a = tokens_[first];
    const Token& b = tokens_[last];
    // raw is sliced from the decoded line by the tokens' code-point positions, while start and end
    // are the tokens' own offsets.
    r_.chips.push_back({kind, a.start, b.end, scan::utf8(text_.substr(a.first, b.last - a.first)),
                        std::move(value), std::move(id)});
  }

  void consume(std::size_t first, std::size_t count) {
    for (std::size_t k = first; k < first + count; ++k) consumed_[k] = true;
  }

  bool tag(std::size_t i) {
    auto tag = tagOf(tokens_[i].text);
    if (!tag) return false;
    if (r_.kind != "todo") return true;
    const std::string* id = options_.lookup ? lookup(options_.lookup->tags, *tag) : nullptr;
    if (!id) {
      chip("unknown-tag", i, i, *tag);
    } else if (!r_.context) {
      r_.context = *id;
      consume(i, 1);
      chip("context", i, i, *tag, *id);
    }
    return true;
  }

  // A handle is never consumed, so it stays in the title. Unknown and repeated handles get no
  // chip.
  bool mention(std::size_t i) {
    auto handle = handleOf(tokens_[i].text);
    if (!handle) return false;
    const std::string* id = options_.lookup ? lookup(options_.lookup->handles, *handle) : nullptr;
    if (id && std::find(r_.people.begin(), r_.people.end(), *id) == r_.people.end()) {
      r_.people.push_back(*id);
      chip("person", i, i, *handle, *id);
    }
    return true;
  }

  // Reads forms such as "remind at 9:30", "opomni ob 9.30" and "remind 15 min before".
  bool reminder(std::size_t i) {
    std::u32string_view w = tokens_[i].lower;
    if (!(w == U"remind" || w == U"opomni" || w == U"⏰") || i + 1 >= tokens_.size()) return false;
    std::size_t arg = i + 1;
    if (tokens_[arg].lower == U"at" || tokens_[arg].lower == U"ob") ++arg;
    if (arg >= tokens_.size()) return false;
    // If the token looks like a clock but parseTime refuses it, the same token is tried as an
    // amount.
    if (isClock(tokens_[arg].text, true)) {
      if (auto at = parseTime(scan::utf8(tokens_[arg].text))) {
        // The day is filled in once the whole line is read.
        r_.reminder = ReminderSpec{*at, 0, std::nullopt};
        consume(i, arg - i + 1);
        chip("reminder", i, arg, *at);
        return true;
      }
    }
    auto amount = amountAt(tokens_, arg);
    if (!amount) return false;
    std::size_t last = arg + amount->count - 1;
    if (last + 1 < tokens_.size() &&
        (tokens_[last + 1].lower == U"before" || tokens_[last + 1].lower == U"prej"))
      ++last;
    // The offset counts minutes before, so "remind 1,5h before" gives −90 and the chip value
    // "-90". Zero is kept as 0 rather than −0.
    double offset = amount->minutes == 0 ? 0 : -amount->minutes;
    r_.reminder = ReminderSpec{std::nullopt, offset, std::nullopt};
    consume(i, last - i + 1);
    chip("reminder", i, last, numberText(offset));
    return true;
  }

  // Reads "for 45min" or "za 2 h"; the keyword and the amount tokens are consumed together.
  bool duration(std::size_t i) {
    std::u32string_view w = tokens_[i].lower;
    if (!(w == U"for" || w == U"za")) return false;
    auto amount = amountAt(tokens_, i + 1);
    if (!amount) return false;
    r_.duration = amount->minutes;
    consume(i, amount->count + 1);
    chip("duration", i, i + amount->count, numberText(amount->minutes));
    return true;
  }

  // Reads "due tomorrow" or "rok 5.3.". A later deadline phrase replaces an earlier one.
  bool deadline(std::size_t i) {
    std::u32string_view w = tokens_[i].lower;
    if (!(w == U"due" || w == U"rok")) return false;
    auto phrase = dayPhraseAt(tokens_, i + 1, options_.today);
    if (!phrase) return false;
    r_.deadline = phrase->value;
    consume(i, phrase->count + 1);
    chip("deadline", i, i + phrase->count, phrase->value);
    return true;
  }

  // "every week" or "vsak teden" sets the rule to "weekly"; both tokens are consumed.
  bool repeat(std::size_t i) {
    std::u32string_view w = tokens_[i].lower;
    if (!(w == U"every" || w == U"vsak" || w == U"vsako" || w == U"vsaki") ||
        i + 1 >= tokens_.size())
      return false;
    auto rule = repeatOf(tokens_[i + 1].lower);
    if (!rule) return false;
    r_.repeat = *rule;
    consume(i, 2);
    chip("repeat", i, i + 1, *rule);
    return true;
  }

  // Only the first clock is taken, and without "." as separator, so "5.3" is not read as a time.
  bool clock(std::size_t i) {
    if (r_.time || !isClock(tokens_[i].text, false)) return false;
    auto time = parseTime(scan::utf8(tokens_[i].text));
    if (!time) return false;
    r_.time = *time;
    consume(i, 1);
    chip("time", i, i, *time);
    return true;
  }

  // Only the first day phrase sets the day; later ones are left to the other readers or the title.
  bool day(std::size_t i) {
    if (r_.day) return false;
    auto phrase = dayPhraseAt(tokens_, i, options_.today);
    if (!phrase) return false;
    r_.day = phrase->value;
    consume(i, phrase->count);
    chip("day", i, i + phrase->count - 1, phrase->value);
    return true;
  }

  // Unconsumed tokens are joined with single spaces, except that a final lone mark is attached
  // without one. For example, "call", "mom" and "!" give "call mom!".
  void title() {
    std::vector<std::u32string_view> words;
    for (std::size_t i = 0; i < tokens_.size(); ++i)
      if (!consumed_[i]) words.push_back(tokens_[i].text);
    std::u32string out;
    for (std::size_t k = 0; k < words.size(); ++k) {
      bool pulled = k + 1 == words.size() && k > 0 && words[k].size() == 1 && isMark(words[k][0]);
      if (k > 0 && !pulled) out.push_back(' ');
      out += words[k];
    }
    r_.title = scan::utf8(out);
  }

  // Suggests the first unconsumed word of three or more UTF-16 units, with trailing marks removed,
  // that matches exactly one person's folded short name or handle. That person must not already be
  // linked. A word matching two people is skipped.
  void suggest() {
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      if (consumed_[i]) continue;
      std::u32string_view word = tokens_[i].text;
      while (!word.empty() && isMark(word.back())) word.remove_suffix(1);
      if (scan::utf16Length(word) < 3 || word[0] == '@' || word[0] == '#') continue;
      std::string folded = records::normalizeText(scan::utf8(word));
      const QuickPerson* match = nullptr;
      int matches = 0;
      for (const QuickPerson& p : options_.lookup->people) {
        if (p.foldedShortName == folded || p.foldedHandle == folded) {
          match = &p;
          if (++matches > 1) break;
        }
      }
      if (matches != 1) continue;
      if (std::find(r_.people.begin(), r_.people.end(), match->id) != r_.people.end()) continue;
      r_.suggestion = QuickSuggestion{
          match->id,        "Link @" + match->shortName + "?",          scan::utf8(word),
          tokens_[i].start, tokens_[i].start + scan::utf16Length(word), "@" + match->handle};
      return;
    }
  }

  // This is a view into the decoded string owned by parseQuick, which must outlive the Walk.
  std::u32string_view text_;
  std::vector<Token> tokens_;
  const QuickOptions& options_;
  QuickResult& r_;
  // There is one flag per token. Consumed tokens leave the title and are skipped by run and
  // suggest.
  std::vector<bool> consumed_;
};

// The end of a leading "note:" (any case) with white space around it, or 0.
std::size_t notePrefixEnd(std::u32string_view t) {
  std::size_t p = scan::skipSpace(t, 0);
  static constexpr std::u32string_view kNote = U"note:";
  // "  Note: buy milk" returns the index of "b". Only ASCII capitals are folded for the
  // comparison.
  if (t.size() - p < kNote.size()) return 0;
  for (std::size_t k = 0; k < kNote.size(); ++k) {
    char32_t c = t[p + k];
    if (c >= 'A' && c <= 'Z') c += 32;
    if (c != kNote[k]) return 0;
  }
  return scan::skipSpace(t, p + kNote.size());
}

std::string typeOf(const Value& record) {
  // An explicit type field wins; otherwise the type is derived from the id.
  return record["type"].isString() ? record["type"].asString()
                                   : records::typeOfId(record["id"].asString());
}

}  // namespace

QuickPerson quickPerson(std::string id, std::string shortName, std::string handle) {
  std::string foldedShort = records::normalizeText(shortName);
  std::string foldedHandle = records::normalizeText(handle);
  return QuickPerson{std::move(id), std::move(shortName), std::move(handle), std::move(foldedShort),
                     std::move(foldedHandle)};
}

QuickLookup quickLookupFromRecords(std::span<const Value> records) {
  std::vector<const Value*> order;
  for (const Value& r : records)
    if (r.isObject() && r["id"].isString()) order.push_back(&r);
  // Records are ordered by created and then by id. Because emplace keeps an existing key, the
  // earliest record owns a shared handle or tag, and people are listed in this order.
  std::stable_sort(order.begin(), order.end(), [](const Value* a, const Value* b) {
    const std::string& ca = (*a)["created"].asString();
    const std::string& cb = (*b)["created"].asString();
    if (ca != cb) return ca < cb;
    return (*a)["id"].asString() < (*b)["id"].asString();
  });
  QuickLookup lookup;
  for (const Value* r : order) {
    const std::string& id = (*r)["id"].asString();
    std::string type = typeOf(*r);
    if (type == "person" || type == "org") {
      const Value& handle = (*r)["handle"];
      if (handle.isString() && !handle.asString().empty())
        lookup.handles.emplace(scan::lowerUtf8(handle.asString()), id);
    } else if (type == "place" || type == "project") {
      const Value& tag = (*r)["tag"];
      if (tag.isString() && !tag.asString().empty())
        lookup.tags.emplace(scan::lowerUtf8(tag.asString()), id);
    }
    // The owner and archived people are never offered as suggestions.
    bool owner = id == "person:me" || (*r)["isYou"].asBool();
    if (type == "person" && !(*r)["archived"].asBool() && !owner)
      lookup.people.push_back(quickPerson(id, records::shortName(*r), (*r)["handle"].asString()));
  }
  return lookup;
}

const QuickLookup& stateQuickLookup(const records::VaultState& state) {
  // The memoized lookup is built only from person, org, place and project records.
  return state.memo<QuickLookup>("quickLookup", [&] {
    std::vector<Value> recs;
    state.forEachRecord([&](const Value& r) {
      const std::string& type = r["type"].asString();
      if (type == "person" || type == "org" || type == "place" || type == "project") recs.push_back(r);
    });
    return quickLookupFromRecords(recs);
  });
}

QuickResult parseQuick(std::string_view text, const QuickOptions& options) {
  std::u32string decoded = unicode::decodeUtf8(text);
  QuickResult result;
  std::size_t from = notePrefixEnd(decoded);
  // Tokenizing starts after the prefix, so "note:" never becomes a token or part of the title.
  if (from > 0) result.kind = "note";
  Walk walk(decoded, scan::tokenize(decoded, from), options, result);
  walk.run();
  walk.finish();
  return result;
}

Value quickChipToJson(const QuickChip& c) {
  json::Members m{{"kind", c.kind},
                  {"start", static_cast<double>(c.start)},
                  {"end", static_cast<double>(c.end)},
                  {"raw", c.raw}};
  if (c.value) m.emplace_back("value", *c.value);
  if (c.id) m.emplace_back("id", *c.id);
  return Value(std::move(m));
}

Value quickResultToJson(const QuickResult& r) {
  json::Array people(r.people.begin(), r.people.end());
  json::Array chips;
  for (const QuickChip& c : r.chips) chips.push_back(quickChipToJson(c));
  json::Members m{{"kind", r.kind},
                  {"title", r.title},
                  {"people", Value(std::move(people))},
                  {"chips", Value(std::move(chips))}};
  auto put = [&m](const char* key, const std::optional<std::string>& v) {
    if (v) m.emplace_back(key, *v);
  };
  put("context", r.context);
  put("day", r.day);
  put("time", r.time);
  if (r.duration) m.emplace_back("duration", *r.duration);
  if (r.reminder) m.emplace_back("reminder", reminderToJson(*r.reminder));
  put("deadline", r.deadline);
  put("repeat", r.repeat);
  if (r.suggestion) {
    const QuickSuggestion& s = *r.suggestion;
    m.emplace_back("suggestion", Value::object({{"id", s.id},
                                                {"label", s.label},
                                                {"word", s.word},
                                                {"start", static_cast<double>(s.start)},
                                                {"end", static_cast<double>(s.end)},
                                                {"insert", s.insert}}));
  }
  return Value(std::move(m));
}

// Offsets are clamped to the text length and end is never before start. The span is replaced by
// s.insert, such as "@ana".
std::string acceptSuggestion(std::string_view text, const QuickSuggestion& s) {
  std::u32string t = unicode::decodeUtf8(text);
  std::size_t length = scan::utf16Length(t);
  std::size_t start = std::min(s.start, length);
  std::size_t end = std::max(start, std::min(s.end, length));
  return scan::utf16Slice(t, 0, start) + s.insert + scan::utf16Slice(t, end, length);
}

// Clamps start and end in the same way and wraps the UTF-16 span between them in double quotes.
std::string unparse(std::string_view text, std::size_t start, std::size_t end) {
  std::u32string t = unicode::decodeUtf8(text);
  std::size_t length = scan::utf16Length(t);
  start = std::min(start, length);
  end = std::max(start, std::min(end, length));
  return scan::utf16Slice(t, 0, start) + "\"" + scan::utf16Slice(t, start, end) + "\"" +
         scan::utf16Slice(t, end, length);
}

}  // namespace folian::time
