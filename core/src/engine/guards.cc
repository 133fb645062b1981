// The guards every operation passes: no identity numbers on people and
// organizations, and wiki text only from the wiki agent.
#include <algorithm>
#include <initializer_list>
#include <unordered_set>

#include "folian/engine/engine.h"
#include "folian/records/ids.h"
#include "folian/unicode.h"

namespace folian::engine {
namespace {

// Matching works on sets of positions: each step maps every position a match
// may have reached to the positions it may reach next, so optional and
// repeated parts need no backtracking.
using Positions = std::vector<std::size_t>;

// Holds a view of the text, which must outlive the matcher, and offers the steps the rules chain
// together. Each step takes a set of positions and returns the set after the step; the result is
// empty when nothing matched.
class Matcher {
 public:
  explicit Matcher(std::u32string_view text) : t_(text) {}

  std::size_t size() const { return t_.size(); }
  // Past the end it returns 0, which no predicate here takes as a digit, so looking past the end
  // reads as a boundary.
  char32_t at(std::size_t i) const { return i < t_.size() ? t_[i] : 0; }

  static bool digit(char32_t c) { return c >= '0' && c <= '9'; }
  static bool space(char32_t c) { return unicode::isWhiteSpace(c); }
  static bool letterOrDigit(char32_t c) { return unicode::isLetter(c) || digit(c); }

  // Positions after any of the literal words (already lower case).
  Positions words(const Positions& from, std::initializer_list<std::u32string_view> alts) const {
    Positions out;
    // substr stops at the end of the text, so a word running past it simply fails to match.
    for (std::size_t p : from)
      for (std::u32string_view w : alts)
        if (t_.substr(p, w.size()) == w) out.push_back(p + w.size());
    return normal(out);
  }
  // Positions after zero or more characters of the class.
  template <typename Pred>
  Positions star(const Positions& from, Pred pred, std::size_t min = 0) const {
    // With min 0 the start position itself counts; with min 1 at least one character is needed.
    // Example: from {0} over two spaces with min 1, the result is {1,2}.
    Positions out;
    for (std::size_t p : from) {
      std::size_t q = p;
      if (min == 0) out.push_back(q);
      while (q < t_.size() && pred(t_[q])) {
        ++q;
        if (q - p >= min) out.push_back(q);
      }
    }
    return normal(out);
  }
  template <typename Pred>
  Positions optional(const Positions& from, Pred pred) const {
    Positions out = from;
    for (std::size_t p : from)
      if (p < t_.size() && pred(t_[p])) out.push_back(p + 1);
    return normal(out);
  }
  template <typename Pred>
  Positions one(const Positions& from, Pred pred) const {
    // Not normalised: sorted, unique input stays sorted and unique when each position moves on by
    // one.
    Positions out;
    for (std::size_t p : from)
      if (p < t_.size() && pred(t_[p])) out.push_back(p + 1);
    return out;
  }
  // min..max repetitions of (optional separator, digit).
  template <typename Sep>
  Positions digits(Positions from, Sep sep, std::size_t min, std::size_t max) const {
    // Each round takes an optional separator and then one digit, and the positions after rounds
    // min to max are collected. Example: on "12 34" from {1}, with a space separator, min 2 and
    // max 3, round 1 gives {2}, round 2 skips the space to {4} and round 3 gives {5}, so the
    // result is {4,5}.
    Positions out;
    for (std::size_t n = 1; n <= max && !from.empty(); ++n) {
      from = one(optional(from, sep), digit);
      if (n >= min) out.insert(out.end(), from.begin(), from.end());
    }
    return normal(out);
  }
  Positions notFollowedByDigit(const Positions& from) const {
    // Drops match ends that another digit follows, so a longer run of digits can't pass as a
    // shorter number.
    Positions out;
    for (std::size_t p : from)
      if (!digit(at(p))) out.push_back(p);
    return out;
  }
  // True at the start of the text or after a character that is neither a letter nor a digit.
  bool startFree(std::size_t p) const { return p == 0 || !letterOrDigit(t_[p - 1]); }

 private:
  // Sorting and removing duplicates keeps position sets small when alternative paths reach the
  // same place.
  static Positions normal(Positions v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  }
  std::u32string_view t_;
};

bool anyOf(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }
bool asciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Each rule tries a match starting at every position.
bool passportRule(const Matcher& m) {
  // Keywords need no word boundary. After the keyword come its remaining letters, an optional
  // spaced number word, an optional dot and spaces, and an optional colon or hash with spaces.
  // Then come up to two ASCII letters, an optional space, and 6 to 9 digits with single spaces
  // allowed between them. Example: "passport no. ab 1234567" matches through the number word, the
  // two letters and seven digits.
  for (std::size_t s = 0; s < m.size(); ++s) {
    Positions p = m.words({s}, {U"passport", U"potni list", U"potnega list", U"osebna izkaznic",
                                U"osebne izkaznic", U"id-card", U"id card", U"identity card"});
    if (p.empty()) continue;
    p = m.star(p, unicode::isLetter);
    Positions numberWord = m.words(m.star(p, Matcher::space, 1), {U"no", U"number", U"št", U"številka"});
    p.insert(p.end(), numberWord.begin(), numberWord.end());
    p = m.optional(p, [](char32_t c) { return c == '.'; });
    p = m.star(p, Matcher::space);
    Positions sign = m.star(m.one(p, [](char32_t c) { return c == ':' || c == '#'; }), Matcher::space);
    p.insert(p.end(), sign.begin(), sign.end());
    Positions letters = p;
    Positions one = m.one(p, asciiLetter);
    Positions two = m.one(one, asciiLetter);
    letters.insert(letters.end(), one.begin(), one.end());
    letters.insert(letters.end(), two.begin(), two.end());
    p = m.optional(letters, Matcher::space);
    p = m.one(p, Matcher::digit);
    p = m.digits(p, Matcher::space, 5, 8);
    if (!m.notFollowedByDigit(p).empty()) return true;
  }
  return false;
}

// A keyword, then separators, an optional country prefix, and digits.
template <typename Keywords>
bool numberAfterKeyword(const Matcher& m, Keywords keywords, bool siPrefix, std::size_t minMore,
                        std::size_t maxMore) {
  // After the keyword, any mix of whitespace and | : . # = - is skipped. When siPrefix is set, an
  // optional si prefix may follow. Then comes one digit plus minMore to maxMore more, with single
  // spaces or dots allowed between them, ending where no digit follows.
  auto separators = [](char32_t c) { return Matcher::space(c) || anyOf(U"|:.#=-", c); };
  for (std::size_t s = 0; s < m.size(); ++s) {
    Positions p = keywords(s);
    if (p.empty()) continue;
    p = m.star(p, separators);
    if (siPrefix) {
      Positions si = m.optional(m.words(p, {U"si"}), [](char32_t c) { return Matcher::space(c) || c == '-'; });
      p.insert(p.end(), si.begin(), si.end());
    }
    p = m.one(p, Matcher::digit);
    p = m.digits(p, [](char32_t c) { return Matcher::space(c) || c == '.'; }, minMore, maxMore);
    if (!m.notFollowedByDigit(p).empty()) return true;
  }
  return false;
}

// "davčn…" / "matičn…" followed by a blank and "številk…" or "št".
Positions wordThenNumberWord(const Matcher& m, std::size_t s, std::u32string_view stem) {
  Positions p = m.star(m.words({s}, {stem}), unicode::isLetter);
  // Exactly one ASCII space is allowed between the two words.
  p = m.one(p, [](char32_t c) { return c == ' '; });
  Positions full = m.star(m.words(p, {U"številk"}), unicode::isLetter);
  Positions shortForm = m.words(p, {U"št"});
  full.insert(full.end(), shortForm.begin(), shortForm.end());
  return full;
}

Positions isolatedWord(const Matcher& m, std::size_t s, std::u32string_view word) {
  // Both ends must border the text edge or a character that is neither letter nor digit. With one
  // word there is at most one end position, so checking p[0] covers it.
  if (!m.startFree(s)) return {};
  Positions p = m.words({s}, {word});
  if (!p.empty() && Matcher::letterOrDigit(m.at(p[0]))) return {};
  return p;
}

// The keywords are the stem phrase, dš as a whole word, the fixed phrases, and tax followed by an
// optional space, underscore or hyphen and then id. A match needs exactly eight digits, after an
// optional si prefix.
bool taxRule(const Matcher& m) {
  return numberAfterKeyword(
      m,
      [&](std::size_t s) {
        Positions p = wordThenNumberWord(m, s, U"davčn");
        for (auto more : {isolatedWord(m, s, U"dš"), m.words({s}, {U"id za ddv", U"vat id", U"tax number", U"tax no"}),
                          m.words(m.optional(m.words({s}, {U"tax"}),
                                             [](char32_t c) { return Matcher::space(c) || c == '_' || c == '-'; }),
                                  {U"id"})})
          p.insert(p.end(), more.begin(), more.end());
        return p;
      },
      true, 7, 7);
}

// Needs 7 to 10 digits and takes no si prefix.
bool registrationRule(const Matcher& m) {
  return numberAfterKeyword(
      m,
      [&](std::size_t s) {
        Positions p = wordThenNumberWord(m, s, U"matičn");
        for (auto more : {isolatedWord(m, s, U"mš"), m.words({s}, {U"registration number", U"reg. no"})})
          p.insert(p.end(), more.begin(), more.end());
        return p;
      },
      false, 6, 9);
}

// Reads text whose case was not folded, so only an upper-case SI prefix counts. The prefix must
// start a word and be followed by an optional space or hyphen and exactly eight digits with no
// separators.
bool vatRule(const Matcher& original) {
  const Matcher& m = original;
  // The bound leaves room for the two prefix letters.
  for (std::size_t s = 0; s + 1 < m.size(); ++s) {
    if (!m.startFree(s)) continue;
    Positions p = m.words({s}, {U"SI"});
    if (p.empty()) continue;
    p = m.optional(p, [](char32_t c) { return Matcher::space(c) || c == '-'; });
    p = m.digits(p, [](char32_t) { return false; }, 8, 8);
    if (!m.notFollowedByDigit(p).empty()) return true;
  }
  return false;
}

// Matches key-like labels such as taxno, and the two stems with any trailing letters, at a word
// start. After them may come quotes, colons, equals signs, pipes or whitespace, then an optional
// si prefix, then at least five digits with single spaces allowed between them. The upper bound is
// the text length, so a longer run matches as well, and no trailing-digit check is made.
bool keyRule(const Matcher& m) {
  for (std::size_t s = 0; s < m.size(); ++s) {
    if (!m.startFree(s)) continue;
    Positions p = m.words({s}, {U"taxno", U"regno", U"taxid"});
    Positions stems = m.star(m.words({s}, {U"davčn", U"matičn"}), unicode::isLetter);
    p.insert(p.end(), stems.begin(), stems.end());
    if (p.empty()) continue;
    p = m.star(p, [](char32_t c) { return Matcher::space(c) || anyOf(U"\"'`:=|", c); });
    Positions si = m.optional(m.words(p, {U"si"}), [](char32_t c) { return Matcher::space(c) || c == '-'; });
    p.insert(p.end(), si.begin(), si.end());
    p = m.one(p, Matcher::digit);
    if (!m.digits(p, Matcher::space, 4, m.size()).empty()) return true;
  }
  return false;
}

// Expects 13 digits. The first two form a day from 1 to 31 and the next two a month from 1 to 12.
// The first twelve digits are weighted and summed, and the check digit is 11 minus the sum mod 11;
// 11 becomes 0 and 10 rejects the number. Example: a sum of 145 leaves 2, so the last digit must
// be 9.
bool validPersonalNumber(const std::vector<int>& d) {
  int day = d[0] * 10 + d[1], month = d[2] * 10 + d[3];
  if (day < 1 || day > 31 || month < 1 || month > 12) return false;
  static constexpr int kWeights[] = {7, 6, 5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += d[static_cast<std::size_t>(i)] * kWeights[i];
  int check = 11 - sum % 11;
  if (check == 11) check = 0;
  if (check == 10) return false;
  return d[12] == check;
}

bool personalNumberRule(std::u32string_view t) {
  // Reads digit runs in the unfolded text, allowing one whitespace character or hyphen between two
  // digits.
  auto digit = [&](std::size_t i) { return i < t.size() && Matcher::digit(t[i]); };
  auto sep = [&](std::size_t i) { return i < t.size() && (unicode::isWhiteSpace(t[i]) || t[i] == '-'); };
  for (std::size_t s = 0; s < t.size(); ++s) {
    if (!digit(s)) continue;
    // A start is skipped when it continues a run, either directly or across one separator.
    if (s > 0 && digit(s - 1)) continue;
    if (s > 1 && sep(s - 1) && digit(s - 2)) continue;
    std::vector<int> ds{static_cast<int>(t[s] - '0')};
    std::size_t i = s + 1;
    while (ds.size() < 13) {
      if (digit(i)) {
        ds.push_back(static_cast<int>(t[i] - '0'));
        ++i;
      } else if (sep(i) && digit(i + 1)) {
        ds.push_back(static_cast<int>(t[i + 1] - '0'));
        i += 2;
      } else {
        break;
      }
    }
    // A run shorter or longer than 13 digits doesn't count.
    if (ds.size() < 13 || digit(i) || (sep(i) && digit(i + 1))) continue;
    if (validPersonalNumber(ds)) return true;
    // After a full run fails the check, the scan resumes at the character after it.
    s = i - 1;  // the next run starts after this one
  }
  return false;
}

// Walks strings, array items and object members recursively; any string that a rule flags makes
// the whole value count.
bool containsIdNumber(const json::Value& v) {
  if (v.isString()) return holdsIdNumber(v.asString());
  for (const json::Value& item : v.items())
    if (containsIdNumber(item)) return true;
  for (const auto& [key, value] : v.members())
    if (containsIdNumber(value)) return true;
  return false;
}

bool isWikiPageType(std::string_view type) {
  return type == "person" || type == "org" || type == "place" || type == "project";
}

// Compares the two values as objects, leaving out the listed keys on both sides.
bool sameBut(const json::Value& a, const json::Value& b, std::initializer_list<std::string_view> ignored) {
  auto strip = [&](const json::Value& v) {
    json::Members m;
    for (const auto& f : v.members())
      if (std::find(ignored.begin(), ignored.end(), f.first) == ignored.end()) m.push_back(f);
    return json::Value(std::move(m));
  };
  return json::deepEqual(strip(a), strip(b));
}

}  // namespace

// Each code point is lowered only when its lower case is a single code point, so the folded and
// original texts keep the same length. Most rules read the folded copy; vatRule and
// personalNumberRule read the original.
bool holdsIdNumber(std::string_view text) {
  std::u32string original = unicode::decodeUtf8(text);
  std::u32string lower = original;
  for (char32_t& c : lower) {
    std::u32string l = unicode::toLowerCase(std::u32string_view(&c, 1));
    if (l.size() == 1) c = l[0];
  }
  Matcher folded(lower);
  return passportRule(folded) || taxRule(folded) || registrationRule(folded) || vatRule(Matcher(original)) ||
         keyRule(folded) || personalNumberRule(original);
}

// Checks every top-level field and reports the first field that holds an ID number. For an org,
// the taxId field is exempt.
std::optional<OpError> idNumberGuard(const Record& record) {
  bool org = record["type"].asString() == "org";
  for (const auto& [key, value] : record.members()) {
    if (org && key == "taxId") continue;
    if (containsIdNumber(value))
      return OpError::invalid("ID numbers aren't stored in Orvo", key);
  }
  return std::nullopt;
}

// The wiki agent may make only wiki writes and page changes that touch nothing but updated,
// updatedBy and seeded. Undo or redo of an agent.apply transaction passes. Any other actor may
// make wiki writes only on records that the same call creates or deletes.
std::optional<OpError> wikiGuard(const std::vector<Change>& changes, const records::VaultState& after,
                                 const OpCall& call, const Env& env) {
  // A deleted record takes its type from its earlier version; a missing type falls back to the one
  // derived from the id.
  auto typeOfChange = [](const Change& c) {
    const json::Value& r = c.after.isObject() ? c.after : c.before;
    return r["type"].isString() ? r["type"].asString() : records::typeOfId(c.id);
  };
  // Body changes on topics and page types count as wiki writes. So do topic records, folders in
  // the wiki tree before or after the change, and page records whose seeded flag flips while the
  // page has a body.
  auto isWikiWrite = [&](const Change& c) {
    if (c.kind == Change::Kind::body) {
      std::string t = records::typeOfId(c.id);
      return t == "topic" || isWikiPageType(t);
    }
    std::string type = typeOfChange(c);
    if (type == "topic") return true;
    if (type == "folder")
      return c.before["tree"].asString() == "wiki" || c.after["tree"].asString() == "wiki";
    if (isWikiPageType(type) && c.before.isObject() && c.after.isObject())
      return c.before["seeded"].asBool() != c.after["seeded"].asBool() && after.body(c.id) != nullptr;
    return false;
  };
  auto isTrivialPageChange = [&](const Change& c) {
    return c.kind == Change::Kind::rec && isWikiPageType(typeOfChange(c)) && c.before.isObject() &&
           c.after.isObject() && sameBut(c.before, c.after, {"updated", "updatedBy", "seeded"});
  };

  if (call.actor.who == "agent/wiki") {
    for (const Change& c : changes)
      if (!isWikiWrite(c) && !isTrivialPageChange(c))
        return OpError{ErrorCode::forbidden, "The wiki agent writes only the wiki, not " + c.id, std::nullopt,
                       std::nullopt};
    return std::nullopt;
  }
  // The journal is consulted only when the environment has one; an unknown txId falls through to
  // the normal check.
  if ((call.op == "undo" || call.op == "redo") && env.journal) {
    const OpResult* earlier = env.journal(call.args["txId"].asString());
    if (earlier && earlier->op == "agent.apply") return std::nullopt;
  }
  // A record change with no earlier or no later version marks a page made or deleted in this call.
  // Body changes under that id then pass too.
  std::unordered_set<std::string> madeOrGone;
  for (const Change& c : changes)
    if (c.kind == Change::Kind::rec && isWikiPageType(typeOfChange(c)) && (c.before.isNull() || c.after.isNull()))
      madeOrGone.insert(c.id);
  for (const Change& c : changes)
    if (isWikiWrite(c) && !madeOrGone.count(c.id))
      return OpError{ErrorCode::forbidden, "Wiki text is written by the wiki agent. Write a note instead.",
                     std::nullopt, std::nullopt};
  return std::nullopt;
}

}  // namespace folian::engine
