// Completion of wiki links, mentions and tags. The candidates of each kind
// are read from the state once and kept with it; a query only scores them.
#include "folian/documents/completion.h"

#include <algorithm>
#include <memory>

#include "folian/documents/folders.h"
#include "folian/records/lookup.h"
#include "folian/records/model.h"
#include "folian/records/text.h"
#include "folian/unicode.h"

namespace folian::documents {
namespace {

using records::Record;

// Lookback window, in UTF-16 units, that completionContext inspects before the cursor; an opening
// "[[" farther back than this is not seen.
constexpr std::size_t kContextUnits = 200;
// Longest query scanned back for a mention or tag; with more tag characters than this before the
// cursor, the character found before the run is itself a tag character, so no context results.
constexpr std::size_t kTagQueryMax = 40;

// A record that may be offered, with its names folded once.
struct Candidate {
  std::string label, detail, icon, id, insert;
  std::string folded, foldedKey;  // the title, and the handle or tag ("" for links)
};
using Candidates = std::vector<Candidate>;

// Any non-null value counts as archived, including false.
bool archived(const Record& r) { return r.find("archived") && !r["archived"].isNull(); }

std::string typeLabel(std::string_view type) {
  const records::TypeInfo* info = records::typeInfo(type);
  return info ? std::string(info->label) : std::string(type);
}

// Builds the list for one kind by walking every record, memoized in the state under a per-kind key
// so later queries only score it. Links take page-like records and insert "[[title]]"; mentions
// take people and orgs, tags take projects and places, each needing a non-empty string handle or
// tag. Archived records and records with an empty label are skipped for every kind.
const Candidates& candidatesOf(const records::VaultState& state, CompletionKind kind) {
  const char* name = kind == CompletionKind::link      ? "completion.links"
                     : kind == CompletionKind::mention ? "completion.mentions"
                                                       : "completion.tags";
  return *state.memo<std::shared_ptr<const Candidates>>(name, [&] {
    auto out = std::make_shared<Candidates>();
    state.forEachRecord([&](const Record& r) {
      if (archived(r)) return;
      const std::string type = records::recordType(r);
      Candidate c;
      c.id = r["id"].asString();
      c.icon = records::hasFacet(r, "body") ? "note" : type;
      if (kind == CompletionKind::link) {
        if (!records::isPageLike(r)) return;
        c.label = records::hasFacet(r, "body") ? records::noteTitle(r) : r["title"].asString();
        c.detail = records::hasFacet(r, "body") || type == "note" ? "Note" : typeLabel(type);
        c.insert = "[[" + c.label + "]]";
      } else {
        const bool people = kind == CompletionKind::mention;
        if (people ? (type != "person" && type != "org") : (type != "project" && type != "place"))
          return;
        const Record& key = r[people ? "handle" : "tag"];
        if (!key.isString() || key.asString().empty()) return;
        c.label = r["title"].asString();
        c.detail = typeLabel(type);
        c.insert = (people ? "@" : "#") + key.asString() + " ";
        c.foldedKey = records::normalizeText(key.asString());
      }
      if (c.label.empty()) return;
      c.folded = records::normalizeText(c.label);
      out->push_back(std::move(c));
    });
    return std::shared_ptr<const Candidates>(std::move(out));
  });
}

// The last `units` UTF-16 units of the text, never splitting a character.
std::string_view lastUnits(std::string_view text, std::size_t units) {
  std::size_t count = 0;
  std::size_t at = text.size();
  while (at > 0) {
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte, then decodes from a
    // copy of the position to learn the code point's UTF-16 width; the loop stops before the
    // window would exceed `units`. Example: "a😀" with 2 units keeps only "😀", since adding "a"
    // would make 3.
    std::size_t start = at - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t pos = start;
    std::size_t width = unicode::utf16Units(unicode::nextCodePoint(text, pos));
    if (count + width > units) break;
    count += width;
    at = start;
  }
  return text.substr(at);
}

bool tagChar(char32_t c) { return unicode::isLetter(c) || unicode::isDecimalDigit(c) || c == U'-'; }

// ASCII is upper-cased by arithmetic; beyond ASCII each listed distance is tried and the candidate
// kept only if lower-casing it gives back c. Example: é (U+00E9) minus 32 is U+00C9 É, whose lower
// case is é, so É is returned; with no match c comes back unchanged. Distances not below c are
// skipped so the unsigned subtraction never wraps.
char32_t upperOf(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  if (c < 0x80) return c;
  // The usual distances between a capital and its small letter (Latin-1,
  // Greek and Cyrillic 32, Latin Extended 1, Cyrillic 80, Armenian 48),
  // each confirmed by lower-casing the capital back.
  for (char32_t d : {32u, 1u, 80u, 48u}) {
    if (c <= d) continue;
    char32_t up = c - d;
    std::u32string lowered = unicode::toLowerCase(std::u32string(1, up));
    if (lowered.size() == 1 && lowered[0] == c) return up;
  }
  return c;
}

}  // namespace

std::string upperFirst(std::string_view text) {
  std::u32string cps = unicode::decodeUtf8(text);
  if (!cps.empty()) cps[0] = upperOf(cps[0]);
  return unicode::encodeUtf8(cps);
}

// A link context wins: the last "[[" in the window counts if nothing after it is "]]", a line
// break or another '[', and the length covers "[[" plus the query. Otherwise the run of tag
// characters before the cursor must follow '@' or '#', which must itself start the window or
// follow whitespace or '('. Example: "see (@ana" gives a mention with query "ana" and length 4;
// "mail@ana" gives none.
std::optional<CompletionContext> completionContext(std::string_view whole) {
  std::string_view before = lastUnits(whole, kContextUnits);
  if (std::size_t open = before.rfind("[["); open != std::string_view::npos) {
    std::string_view after = before.substr(open + 2);
    if (after.find("]]") == std::string_view::npos && after.find('\n') == std::string_view::npos &&
        after.find('\r') == std::string_view::npos && after.find('[') == std::string_view::npos)
      return CompletionContext{CompletionKind::link, std::string(after),
                               unicode::utf16Length(before.substr(open))};
  }
  std::u32string cps = unicode::decodeUtf8(before);
  std::size_t end = cps.size();
  std::size_t start = end;
  while (start > 0 && end - start < kTagQueryMax && tagChar(cps[start - 1])) --start;
  if (start == 0) return std::nullopt;
  char32_t sign = cps[start - 1];
  if (sign != U'@' && sign != U'#') return std::nullopt;
  if (start >= 2 && !unicode::isWhiteSpace(cps[start - 2]) && cps[start - 2] != U'(')
    return std::nullopt;
  std::string query = unicode::encodeUtf8(cps.substr(start));
  std::size_t length = 1 + unicode::utf16Length(query);
  return CompletionContext{sign == U'@' ? CompletionKind::mention : CompletionKind::tag,
                           std::move(query), length};
}

// 3 for a prefix, 2 for a match starting right after a space or hyphen, 1 for any other substring
// or an empty query, 0 for no match, comparing bytes of already folded text. Example: "ana" scores
// 3 in "ana lee", 2 in "maria ana", 1 in "banana".
int completionScore(std::string_view query, std::string_view name) {
  if (query.empty()) return 1;
  if (name.substr(0, query.size()) == query) return 3;
  if (name.find(query) == std::string_view::npos) return 0;
  for (std::size_t i = 1; i < name.size(); ++i)
    if ((name[i - 1] == ' ' || name[i - 1] == '-') && name.substr(i, query.size()) == query)
      return 2;
  return 1;
}

// Each candidate keeps the better score of its title and, for mentions and tags, its handle or
// tag; misses are dropped. Matches sort by score, then titleLess. Create entries are appended with
// score 0 after the sort, so they come last and are the first cut by the kCompletionShown limit.
std::vector<CompletionEntry> completionEntries(const records::VaultState& state,
                                               const CompletionContext& context) {
  const std::string query = records::normalizeText(context.query);
  std::vector<CompletionEntry> out;
  for (const Candidate& c : candidatesOf(state, context.kind)) {
    int score = completionScore(query, c.folded);
    if (!c.foldedKey.empty()) score = std::max(score, completionScore(query, c.foldedKey));
    if (score == 0) continue;
    out.push_back(CompletionEntry{c.label, c.detail, c.icon, c.insert, c.id, score, "", ""});
  }
  std::stable_sort(out.begin(), out.end(), [](const CompletionEntry& a, const CompletionEntry& b) {
    if (a.score != b.score) return a.score > b.score;
    return titleLess(a.label, b.label);
  });
  auto create = [&](std::string type, std::string title) {
    out.push_back(CompletionEntry{"Create " + type + " '" + title + "'", "", "create", "", "", 0,
                                  type, title});
  };
  // The link entry needs a non-empty folded query but inserts the raw one; mentions offer a person
  // and tags both a project and a place, titled with the first letter capitalized.
  if (context.kind == CompletionKind::link) {
    if (!query.empty())
      out.push_back(CompletionEntry{"Create note '" + context.query + "'", "", "create",
                                    "[[" + context.query + "]]", "", 0, "", ""});
  } else if (!context.query.empty()) {
    const std::string title = upperFirst(context.query);
    if (context.kind == CompletionKind::mention) {
      create("person", title);
    } else {
      create("project", title);
      create("place", title);
    }
  }
  if (out.size() > kCompletionShown) out.resize(kCompletionShown);
  return out;
}

}  // namespace folian::documents
