/*
 * Builds and queries the document library: each non-archived note becomes a listed document with
 * its attachments, title, details, category, lower-case search text and route. noteViews and
 * folderTree are memoised per VaultState. libraryOf keeps a slot in the state's memo that rebuilds
 * the index only when the attachments list changes and the starred set when bookmarks or the index
 * change. An optional SearchTextCache carries each document's derived core across states.
 * selectDocs answers a Filter from presorted, folder, star or gram-posting lists, and libraryList
 * and librarySidebar turn its page into JSON rows with headings and empty-state texts.
 */
#include "documents/library.h"

#include <algorithm>
#include <array>
#include <span>
#include <unordered_set>

#include "folian/records/indexes.h"
#include "folian/records/lookup.h"
#include "folian/records/model.h"
#include "folian/records/text.h"
#include "folian/time/dates.h"
#include "folian/unicode.h"

namespace folian::documents {

using json::Value;
using records::VaultState;

namespace {

// The id of the body property whose value is a JSON string holding a document's details.
constexpr std::string_view kDetailsProperty = "quarn-product-details";
// Marks a gram bucket that no document has touched yet during GramIndex::build.
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// A category's position here is its index in counts and byCategory lists; routes use the key and
// headings use the plural.
constexpr std::array<Category, 9> kCategories = {{{"Invoice", "Invoices"},
                                                  {"Bill", "Bills"},
                                                  {"Contract", "Contracts"},
                                                  {"Identity", "Identity"},
                                                  {"Insurance", "Insurance"},
                                                  {"Receipt", "Receipts"},
                                                  {"Warranty", "Warranties"},
                                                  {"Certificate", "Certificates"},
                                                  {"Other", "Other"}}};

// Exact, case-sensitive match on the key; -1 when unknown.
int categoryIndex(std::string_view key) {
  for (std::size_t i = 0; i < kCategories.size(); ++i)
    if (kCategories[i].key == key) return static_cast<int>(i);
  return -1;
}

// Lowercases by code point after decoding, so non-ASCII letters fold too.
std::string lowerCase(std::string_view text) {
  return unicode::encodeUtf8(unicode::toLowerCase(unicode::decodeUtf8(text)));
}

// Any non-null value counts as archived, whatever its type.
bool isArchived(const Value& record) {
  const Value* a = record.find("archived");
  return a && !a->isNull();
}

// plural(1, "file", "files") gives "1 file"; plural(0, ...) gives "0 files".
std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// What a document's listing derives from its record and attachment names
// alone; shared between states while both are unchanged.
struct DocCore {
  std::string title;
  Details details;
  int category = 8;
  std::string search;  // lower case: title, detail values and attachment names, joined with blanks
  std::string titleKey;
  std::string route;
};

}  // namespace

// record and names are the inputs core was made from. generation is stamped by every index build
// that uses the entry, so entries missing from the latest build are erased.
struct SearchTextCache::Entry {
  Value record;
  std::string names;
  std::uint64_t generation = 0;
  std::shared_ptr<const DocCore> core;
};

SearchTextCache::SearchTextCache() = default;
SearchTextCache::~SearchTextCache() = default;

// ---------------------------------------------------------------------------
// Note views and details.

const std::vector<NoteView>& noteViews(const VaultState& state) {
  // Built once per state from records with a body facet, in the order recordsWithFacet gives.
  return state.memo<std::vector<NoteView>>("documents.noteViews", [&] {
    const std::vector<records::Record>& notes = records::recordsWithFacet(state, "body");
    std::vector<NoteView> out;
    out.reserve(notes.size());
    for (const records::Record& r : notes) {
      // One pass over the record's fields and one over its body facet: the
      // view is made for every note of every new state.
      NoteView v;
      const Value* body = nullptr;
      const Value* links = nullptr;
      const Value* ownSlug = nullptr;
      const Value* ownTitle = nullptr;
      bool hasTime = false;
      std::string_view slug, title;
      for (const auto& [name, value] : r.members()) {
        std::string_view key = name;
        if (key == "id") v.id = value.asString();
        else if (key == "slug") slug = value.asString();
        else if (key == "title") title = value.asString();
        else if (key == "created") v.created = value.asString();
        else if (key == "updated") v.updated = value.asString();
        else if (key == "archived") v.archived = !value.isNull();
        else if (key == "body") body = &value;
        else if (key == "links") links = &value;
        else if (key == "time") hasTime = !value.isNull();
      }
      for (const auto& [name, value] : body->members()) {
        std::string_view key = name;
        if (key == "folder") v.folder = value.asString();
        else if (key == "date") v.date = value.asString();
        else if (key == "slug") ownSlug = &value;
        else if (key == "title") ownTitle = &value;
      }
      // The body's own title wins when it is a non-empty string; otherwise the record's title is
      // used. A body slug that is any string, even empty, wins over the record's slug.
      bool titled = ownTitle && ownTitle->isString() && !ownTitle->asString().empty();
      v.title = titled ? ownTitle->asString() : std::string(title);
      v.slug = ownSlug && ownSlug->isString() ? ownSlug->asString() : std::string(slug);
      // A note with its own string title and a non-null time is its own event. Otherwise the event
      // is links.about, or empty without links.
      bool ownNote = ownTitle && ownTitle->isString() && hasTime;
      v.event = ownNote ? v.id : (links ? (*links)["about"].asString() : std::string());
      v.record = r;
      out.push_back(std::move(v));
    }
    return out;
  });
}

std::optional<std::string> noteBySlug(const VaultState& state, std::string_view slug) {
  using SlugMap = std::unordered_map<std::string, std::string>;
  const SlugMap& map = state.memo<SlugMap>("documents.noteBySlug", [&] {
    SlugMap m;
    // emplace keeps the first note for a repeated slug.
    for (const NoteView& v : noteViews(state)) m.emplace(v.slug, v.id);
    return m;
  });
  auto it = map.find(std::string(slug));
  if (it == map.end()) return std::nullopt;
  return it->second;
}

// Reads only the first property with the details id. Its value must parse to a JSON object, or the
// details stay default. Non-string fields are skipped, and an unknown category becomes "Other".
Details detailsOf(const Value& record) {
  Details d;
  for (const Value& p : record["body"]["properties"].items()) {
    if (p["id"].asString() != kDetailsProperty) continue;
    auto parsed = json::parse(p["value"].asString());
    if (!parsed || !parsed->isObject()) return d;
    auto take = [&](std::string_view key, std::string& into) {
      const Value& v = (*parsed)[key];
      if (v.isString()) into = v.asString();
    };
    take("category", d.category);
    take("issuer", d.issuer);
    take("issued", d.issued);
    take("expires", d.expires);
    take("reference", d.reference);
    take("tags", d.tags);
    if (categoryIndex(d.category) < 0) d.category = "Other";
    return d;
  }
  return d;
}

std::span<const Category> categoryTable() { return kCategories; }

std::string_view kindLabel(std::string_view mime) {
  if (mime == "application/pdf") return "PDF";
  if (mime.starts_with("image/")) return "PHOTO";
  return "FILE";
}

std::string storageLine(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  // Rounds to the nearest tenth of a MiB: 1.5 MiB is 1572864 bytes, (31457280 + 1048576) / 2097152
  // = 15, shown as "1.5".
  std::uint64_t tenths = (bytes * 20 + kMiB) / (2 * kMiB);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " / 32 MiB used";
}

std::string titleKey(std::string_view title) {
  // Carons on c, s and z become private-use marks that folding leaves alone,
  // then each becomes its letter followed by a byte above any UTF-8 byte, so
  // it sorts after every other continuation of that letter.
  std::u32string decomposed = unicode::nfd(unicode::decodeUtf8(title));
  std::u32string marked;
  marked.reserve(decomposed.size());
  for (std::size_t i = 0; i < decomposed.size(); ++i) {
    char32_t cp = decomposed[i];
    int letter = -1;
    switch (cp) {
      case U'c': case U'C': letter = 0; break;
      case U's': case U'S': letter = 1; break;
      case U'z': case U'Z': letter = 2; break;
      default: break;
    }
    if (letter >= 0) {
      std::size_t j = i + 1;
      // Other combining marks in U+0300–U+036F may sit between the letter and its caron. They are
      // skipped when looking and kept after the private-use mark.
      while (j < decomposed.size() && decomposed[j] >= 0x300 && decomposed[j] <= 0x36F && decomposed[j] != 0x30C)
        ++j;
      if (j < decomposed.size() && decomposed[j] == 0x30C) {
        marked.push_back(static_cast<char32_t>(0xE000 + letter));
        marked.append(decomposed.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      decomposed.begin() + static_cast<std::ptrdiff_t>(j));
        i = j;
        continue;
      }
    }
    marked.push_back(cp);
  }
  std::string folded = records::normalizeText(unicode::encodeUtf8(marked));
  std::string key;
  key.reserve(folded.size());
  for (std::size_t i = 0; i < folded.size(); ++i) {
    // U+E000 … U+E002 are EE 80 80 … EE 80 82 in UTF-8.
    if (static_cast<unsigned char>(folded[i]) == 0xEE && i + 2 < folded.size() &&
        static_cast<unsigned char>(folded[i + 1]) == 0x80 && static_cast<unsigned char>(folded[i + 2]) <= 0x82) {
      // Example: the mark for Č becomes "c" then 0xFF, so "c\xff…" compares after "cvet" and every
      // other key starting with c.
      key.push_back("csz"[static_cast<unsigned char>(folded[i + 2]) - 0x80]);
      key.push_back('\xff');
      i += 2;
      continue;
    }
    key.push_back(folded[i]);
  }
  return key;
}

std::string libraryRoute(std::string_view view, std::string_view category) {
  std::string out = "#/notes?library=all";
  // The view "all" is left out. The category is percent-encoded byte by byte, keeping letters,
  // digits and -_.!~*'(): category "A B" adds "&category=A%20B".
  if (!view.empty() && view != "all") out += "&view=" + std::string(view);
  if (!category.empty()) {
    out += "&category=";
    static const char* kHex = "0123456789ABCDEF";
    for (unsigned char c : category) {
      bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos;
      if (keep) {
        out.push_back(static_cast<char>(c));
      } else {
        out.push_back('%');
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// The per-state index.

namespace {

// Postings of every distinct 1-, 2- and 3-byte sequence of each search text.
// Single bytes and byte pairs have exact lists; triples are hashed into
// buckets, so their lists may hold documents that only share a bucket.
class GramIndex {
 public:
  // Bucket layout: 0–255 single bytes, 256 onward the 65536 byte pairs, then the hashed triple
  // buckets.
  static constexpr std::uint32_t kPairBase = 256;
  static constexpr std::uint32_t kTripleBase = 256 + 65536;

  void build(const std::vector<const std::string*>& texts) {
    // The triple table grows from 2^12 buckets until it reaches eight per document or 2^18. For
    // 1000 documents, 8000 needs bits 13, giving 8192 buckets.
    std::uint32_t bits = 12;
    while (bits < 18 && (std::size_t{1} << bits) < texts.size() * 8) ++bits;
    bits_ = bits;
    std::size_t buckets = kTripleBase + (std::size_t{1} << bits);
    std::vector<std::uint32_t> last(buckets, kNone);
    offsets_.assign(buckets + 1, 0);
    // First pass: counts, per bucket, the distinct documents that contain it; last[b] skips
    // repeats within one document, since documents are visited in order.
    for (std::uint32_t d = 0; d < texts.size(); ++d)
      forEachGram(*texts[d], [&](std::uint32_t b) {
        if (last[b] == d) return;
        last[b] = d;
        ++offsets_[b + 1];
      });
    // Prefix sums turn the counts into start offsets; the second pass then fills each list in
    // ascending document order.
    for (std::size_t b = 0; b < buckets; ++b) offsets_[b + 1] += offsets_[b];
    postings_.assign(offsets_[buckets], 0);
    std::vector<std::uint32_t> fill(offsets_.begin(), offsets_.end() - 1);
    std::fill(last.begin(), last.end(), kNone);
    for (std::uint32_t d = 0; d < texts.size(); ++d)
      forEachGram(*texts[d], [&](std::uint32_t b) {
        if (last[b] == d) return;
        last[b] = d;
        postings_[fill[b]++] = d;
      });
  }

  // The shortest list that holds every document containing `q` (non-empty),
  // and whether it holds exactly those.
  std::pair<std::span<const std::uint32_t>, bool> candidates(std::string_view q) const {
    auto list = [&](std::uint32_t b) {
      return std::span<const std::uint32_t>(postings_.data() + offsets_[b], offsets_[b + 1] - offsets_[b]);
    };
    const auto* u = reinterpret_cast<const unsigned char*>(q.data());
    // One- and two-byte queries have exact lists. Longer ones take the smallest of the first
    // pair's list and each triple's bucket. That list only proves every gram occurs somewhere in
    // the document, so callers must still test containment.
    if (q.size() == 1) return {list(u[0]), true};
    if (q.size() == 2) return {list(pair(u[0], u[1])), true};
    std::span<const std::uint32_t> best = list(pair(u[0], u[1]));
    for (std::size_t i = 0; i + 2 < q.size(); ++i) {
      auto l = list(triple(u[i], u[i + 1], u[i + 2]));
      if (l.size() < best.size()) best = l;
    }
    return {best, false};
  }

 private:
  static std::uint32_t pair(unsigned char a, unsigned char b) { return kPairBase + (std::uint32_t{a} << 8 | b); }
  std::uint32_t triple(unsigned char a, unsigned char b, unsigned char c) const {
    // Multiplies the packed triple and keeps the top bits_ bits, giving a bucket in [0, 2^bits_).
    std::uint32_t v = (std::uint32_t{a} << 16 | std::uint32_t{b} << 8 | c) * 0x9E3779B1u;
    return kTripleBase + (v >> (32 - bits_));
  }
  template <typename F>
  void forEachGram(const std::string& text, F&& f) const {
    const auto* u = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
      f(u[i]);
      if (i + 1 < n) f(pair(u[i], u[i + 1]));
      if (i + 2 < n) f(triple(u[i], u[i + 1], u[i + 2]));
    }
  }

  std::uint32_t bits_ = 12;
  std::vector<std::uint32_t> offsets_;
  std::vector<std::uint32_t> postings_;
};

struct Doc {
  // Points into noteViews of the same state.
  const NoteView* view;
  std::shared_ptr<const DocCore> core;
  std::string_view kind;
  // The document's number of attachments; kind is "FILE" when there are none.
  std::uint32_t files = 0;
};

constexpr std::size_t kSorts = 3;
std::size_t sortIndex(LibrarySort s) { return static_cast<std::size_t>(s); }

// One sort of the listed documents: the order, each document's place in it,
// and the order within each category.
struct Sorted {
  std::vector<std::uint32_t> order;
  // The inverse of order: rank[order[i]] == i, used to sort any subset into this sort.
  std::vector<std::uint32_t> rank;
  std::array<std::vector<std::uint32_t>, kCategories.size()> byCategory;
};

// The library of one state and one attachments list. The sorts other than
// the default one and the search postings are built on their first use, so
// a state change that is followed only by plain lists pays for no more.
struct LibraryIndex {
  std::vector<Doc> docs;  // the listed documents, most recently updated first
  std::vector<std::uint32_t> storagePos;  // each document's place in storage order
  // Keys view the note views' own texts, which live as long as the state.
  std::unordered_map<std::string_view, std::uint32_t> byId;
  // Document numbers per folder id, ascending and so in the default order.
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> byFolder;
  std::array<std::size_t, kCategories.size()> categoryCount{};
  std::uint64_t storageBytes = 0;

  // Fills the cached slot on first use; later calls return the same Sorted.
  const Sorted& sorted(LibrarySort sort) const {
    auto& slot = sorts_[sortIndex(sort)];
    if (!slot) slot = makeSorted(sort);
    return *slot;
  }

  const GramIndex& grams() const {
    if (!grams_) {
      grams_.emplace();
      std::vector<const std::string*> texts;
      texts.reserve(docs.size());
      std::size_t bytes = 0;
      for (const Doc& d : docs) {
        texts.push_back(&d.core->search);
        bytes += d.core->search.size();
      }
      grams_->build(texts);
      // The texts once more, side by side in document order, so testing the
      // candidates of a search (which come in that order) reads memory in
      // one direction.
      arena_.reserve(bytes);
      textStart_.reserve(docs.size() + 1);
      for (const Doc& d : docs) {
        textStart_.push_back(arena_.size());
        arena_ += d.core->search;
      }
      textStart_.push_back(arena_.size());
    }
    return *grams_;
  }

  // Whether the document's search text contains `q`; grams() has been built.
  bool contains(std::uint32_t d, std::string_view q) const {
    std::string_view text(arena_.data() + textStart_[d], textStart_[d + 1] - textStart_[d]);
    return text.find(q) != std::string_view::npos;
  }

  // Cached per folder and sort. The default order needs no sorting, since folder lists are
  // numbered in it; other sorts reorder by rank. An unknown folder gets a shared empty list.
  const std::vector<std::uint32_t>& folderOrder(const std::string& folder, LibrarySort sort) const {
    static const std::vector<std::uint32_t> kEmpty;
    auto it = byFolder.find(folder);
    if (it == byFolder.end()) return kEmpty;
    auto& slot = folderSorted_[folder][sortIndex(sort)];
    if (!slot) {
      std::vector<std::uint32_t> list = it->second;
      if (sort != LibrarySort::recent) {
        const auto& r = sorted(sort).rank;
        std::sort(list.begin(), list.end(), [&](std::uint32_t a, std::uint32_t b) { return r[a] < r[b]; });
      }
      slot = std::move(list);
    }
    return *slot;
  }

 private:
  // The default sort is the identity, since documents are numbered in that order. Title sorts by
  // titleKey, then raw title, then storage position; added sorts newest created first, ties by id
  // descending.
  Sorted makeSorted(LibrarySort sort) const {
    Sorted out;
    std::size_t n = docs.size();
    out.order.resize(n);
    for (std::uint32_t d = 0; d < n; ++d) out.order[d] = d;
    if (sort == LibrarySort::title) {
      std::sort(out.order.begin(), out.order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const DocCore& x = *docs[a].core;
        const DocCore& y = *docs[b].core;
        if (x.titleKey != y.titleKey) return x.titleKey < y.titleKey;
        if (x.title != y.title) return x.title < y.title;
        return storagePos[a] < storagePos[b];
      });
    } else if (sort == LibrarySort::added) {
      std::sort(out.order.begin(), out.order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const NoteView& x = *docs[a].view;
        const NoteView& y = *docs[b].view;
        if (x.created != y.created) return x.created > y.created;
        return x.id > y.id;
      });
    }
    out.rank.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) out.rank[out.order[i]] = i;
    // Filled while walking order, so each category list is already in this sort.
    for (std::uint32_t d : out.order) out.byCategory[static_cast<std::size_t>(docs[d].core->category)].push_back(d);
    return out;
  }

  mutable std::array<std::optional<Sorted>, kSorts> sorts_;
  mutable std::optional<GramIndex> grams_;
  mutable std::string arena_;
  mutable std::vector<std::size_t> textStart_;
  mutable std::unordered_map<std::string, std::array<std::optional<std::vector<std::uint32_t>>, kSorts>>
      folderSorted_;
};

// docs keeps bookmark order; flag gives a direct per-document test.
struct Starred {
  std::vector<std::uint32_t> docs;
  std::vector<bool> flag;
};

// What a state keeps for the library: the index for one attachments list
// and the starred documents for one bookmarks list.
struct LibrarySlot {
  Value attachments;
  Value bookmarks;
  std::shared_ptr<const LibraryIndex> index;
  std::shared_ptr<const Starred> starred;
};

struct Attached {
  std::string names;  // each attachment's name, joined with blanks
  std::string_view firstMime;
  std::uint32_t count = 0;
};

// The search text joins the title, the six detail fields and the attachment names with blanks,
// then lowercases it. Empty fields still add a blank, and the trailing names are added only when
// present.
std::shared_ptr<const DocCore> makeCore(const VaultState& state, const NoteView& v, const std::string& names) {
  auto core = std::make_shared<DocCore>();
  core->title = v.title;
  core->details = detailsOf(v.record);
  core->category = categoryIndex(core->details.category);
  const Details& d = core->details;
  std::string joined = v.title;
  for (const std::string* part : {&d.category, &d.issuer, &d.issued, &d.expires, &d.reference, &d.tags}) {
    joined += ' ';
    joined += *part;
  }
  if (!names.empty()) {
    joined += ' ';
    joined += names;
  }
  core->search = lowerCase(joined);
  core->titleKey = titleKey(v.title);
  core->route = records::routeOf(&v.record, state);
  return core;
}

std::shared_ptr<const LibraryIndex> buildIndex(const VaultState& state, const Value& attachments,
                                               SearchTextCache* cache) {
  auto index = std::make_shared<LibraryIndex>();
  std::unordered_map<std::string, Attached> attached;
  // Groups attachments by note. Negative or missing sizes add nothing to the total. The first
  // attachment's mime type sets the kind, and names are joined with blanks.
  for (const Value& a : attachments.items()) {
    index->storageBytes += static_cast<std::uint64_t>(std::max(0.0, a["size"].asNumber()));
    Attached& at = attached[a["note"].asString()];
    if (at.count++ == 0) {
      at.firstMime = a["mime"].asString();
    } else {
      at.names += ' ';
    }
    at.names += a["name"].asString();
  }

  std::uint64_t generation = cache ? cache->nextGeneration() : 0;
  static const Attached kNoFiles;
  for (const NoteView& v : noteViews(state)) {
    if (v.archived) continue;
    auto found = attached.find(v.id);
    const Attached& at = found == attached.end() ? kNoFiles : found->second;
    std::shared_ptr<const DocCore> core;
    if (cache) {
      auto& entry = cache->entries()[v.id];
      // An entry is reused only when its record is the same value and the attachment names match;
      // otherwise its core is rebuilt.
      if (!entry || !entry->record.sameAs(v.record) || entry->names != at.names) {
        entry = std::make_shared<SearchTextCache::Entry>();
        entry->record = v.record;
        entry->names = at.names;
        entry->core = makeCore(state, v, at.names);
      }
      entry->generation = generation;
      core = entry->core;
    } else {
      core = makeCore(state, v, at.names);
    }
    index->docs.push_back(Doc{&v, std::move(core), at.count ? kindLabel(at.firstMime) : "FILE", at.count});
  }
  if (cache)
    std::erase_if(cache->entries(), [&](const auto& e) { return e.second->generation != generation; });

  // Documents are numbered in the default order (most recently updated
  // first, ties in storage order), so every posting list is already sorted
  // for it and a search's first page is the head of its list.
  std::size_t n = index->docs.size();
  {
    std::vector<std::uint32_t> byUpdate(n);
    for (std::uint32_t d = 0; d < n; ++d) byUpdate[d] = d;
    const auto& stored = index->docs;
    // stable_sort keeps noteViews order among equal updated times. storagePos then records each
    // new number's place in that order, which title sorting uses for ties.
    std::stable_sort(byUpdate.begin(), byUpdate.end(), [&](std::uint32_t a, std::uint32_t b) {
      return stored[a].view->updated > stored[b].view->updated;
    });
    std::vector<Doc> sorted;
    sorted.reserve(n);
    for (std::uint32_t d : byUpdate) sorted.push_back(std::move(index->docs[d]));
    index->docs = std::move(sorted);
    index->storagePos.resize(n);
    for (std::uint32_t d = 0; d < n; ++d) index->storagePos[d] = byUpdate[d];
  }
  const auto& docs = index->docs;
  for (std::uint32_t d = 0; d < n; ++d) {
    index->byId.emplace(docs[d].view->id, d);
    index->byFolder[docs[d].view->folder].push_back(d);
  }
  for (const Doc& d : docs) ++index->categoryCount[static_cast<std::size_t>(d.core->category)];
  return index;
}

// Stars only "note" bookmarks whose target resolves to a record listed in the index; repeated
// bookmarks count once. The list follows bookmark order, not document numbers.
std::shared_ptr<const Starred> buildStarred(const VaultState& state, const LibraryIndex& index,
                                            const Value& bookmarks) {
  auto starred = std::make_shared<Starred>();
  starred->flag.assign(index.docs.size(), false);
  for (const Value& b : bookmarks.items()) {
    if (b["kind"].asString() != "note") continue;
    const records::Record* target = records::findRecord(state, b["target"].asString());
    if (!target) continue;
    auto it = index.byId.find(std::string_view((*target)["id"].asString()));
    if (it == index.byId.end() || starred->flag[it->second]) continue;
    starred->flag[it->second] = true;
    starred->docs.push_back(it->second);
  }
  return starred;
}

struct Library {
  const LibraryIndex& index;
  const Starred& starred;
};

Library libraryOf(const VaultState& state, const Value& notebook, SearchTextCache* cache) {
  const auto& slot = state.memo<std::shared_ptr<LibrarySlot>>(
      "documents.library", [] { return std::make_shared<LibrarySlot>(); });
  const Value& attachments = notebook["attachments"];
  const Value& bookmarks = notebook["bookmarks"];
  // The slot is shared per state and updated in place. A new attachments list rebuilds the index
  // and drops the stars built on its numbering. The returned references stay valid only until the
  // next rebuild.
  if (!slot->index || !slot->attachments.sameAs(attachments)) {
    slot->index = buildIndex(state, attachments, cache);
    slot->attachments = attachments;
    slot->starred = nullptr;
  }
  if (!slot->starred || !slot->bookmarks.sameAs(bookmarks)) {
    slot->starred = buildStarred(state, *slot->index, bookmarks);
    slot->bookmarks = bookmarks;
  }
  return Library{*slot->index, *slot->starred};
}

// Which documents a list or sidebar asks for.
struct Filter {
  bool starredOnly = false;
  int category = -1;  // -1: every category; -2: a category that does not exist
  std::string folder;
  std::string query;  // lower case; "" for none
};

struct Page {
  std::vector<std::uint32_t> docs;
  std::size_t count = 0;
};

// Returns the end of the page. An offset past the count gives an empty range. Comparing count -
// offset with limit avoids overflowing offset + limit for a huge limit: offset 20, limit 10 and
// count 25 give 25; count 40 gives 30.
std::size_t pageEnd(std::size_t offset, std::size_t limit, std::size_t count) {
  if (offset >= count) return offset;
  return count - offset <= limit ? count : offset + limit;
}

Page sliceOf(const std::vector<std::uint32_t>& list, std::size_t offset, std::size_t limit) {
  Page p;
  p.count = list.size();
  std::size_t end = pageEnd(offset, limit, list.size());
  if (offset < end) p.docs.assign(list.begin() + static_cast<std::ptrdiff_t>(offset),
                                  list.begin() + static_cast<std::ptrdiff_t>(end));
  return p;
}

Page selectDocs(const Library& lib, const Filter& f, LibrarySort sort, std::size_t offset, std::size_t limit) {
  const LibraryIndex& index = lib.index;
  // An unknown category matches nothing: an empty page with count 0.
  if (f.category == -2) return Page{};

  // Without search text or stars the sorted lists answer directly.
  if (f.query.empty() && !f.starredOnly) {
    if (!f.folder.empty()) {
      const std::vector<std::uint32_t>& list = index.folderOrder(f.folder, sort);
      if (f.category < 0) return sliceOf(list, offset, limit);
      // A folder and category together are filtered in folder order.
      std::vector<std::uint32_t> kept;
      for (std::uint32_t d : list)
        if (index.docs[d].core->category == f.category) kept.push_back(d);
      return sliceOf(kept, offset, limit);
    }
    const Sorted& sorted = index.sorted(sort);
    if (f.category >= 0) return sliceOf(sorted.byCategory[static_cast<std::size_t>(f.category)], offset, limit);
    return sliceOf(sorted.order, offset, limit);
  }

  // Otherwise walk the shortest list that holds every match and test each.
  std::span<const std::uint32_t> driver;
  enum class Source { all, search, starred, folder, category } source = Source::all;
  // The first list offered is always taken, and later ones only when shorter. Every other
  // condition is then tested per document.
  auto consider = [&](std::span<const std::uint32_t> list, Source from) {
    if (source == Source::all || list.size() < driver.size()) {
      driver = list;
      source = from;
    }
  };
  bool exactSearch = false;
  if (!f.query.empty()) {
    auto [list, exact] = index.grams().candidates(f.query);
    consider(list, Source::search);
    exactSearch = exact;
  }
  if (f.starredOnly) consider(lib.starred.docs, Source::starred);
  if (!f.folder.empty()) {
    auto it = index.byFolder.find(f.folder);
    // A folder with no documents matches nothing, whatever else is asked.
    if (it == index.byFolder.end()) return Page{};
    consider(it->second, Source::folder);
  }
  if (f.category >= 0)
    consider(index.sorted(LibrarySort::recent).byCategory[static_cast<std::size_t>(f.category)], Source::category);

  // A short search alone has an exact list, so its size is the count; when
  // it holds most documents, walking the sorted order finds a page sooner
  // than sorting the whole list.
  if (source == Source::search && exactSearch && !f.starredOnly && f.folder.empty() && f.category < 0) {
    Page p;
    p.count = driver.size();
    std::size_t end = pageEnd(offset, limit, driver.size());
    std::size_t n = index.docs.size();
    if (offset >= end) return p;
    if (sort == LibrarySort::recent) {
      p.docs.assign(driver.begin() + static_cast<std::ptrdiff_t>(offset),
                    driver.begin() + static_cast<std::ptrdiff_t>(end));
      return p;
    }
    // Walking the sort order reaches end matches after about end·n/size documents, which is
    // cheaper when size² ≥ end·n. With 10000 documents, 5000 matches and end 20, the product
    // 25000000 ≥ 200000, so the walk is used.
    if (static_cast<double>(driver.size()) * static_cast<double>(driver.size()) >=
        static_cast<double>(end) * static_cast<double>(n)) {
      std::size_t seen = 0;
      for (std::uint32_t d : index.sorted(sort).order) {
        if (!index.contains(d, f.query)) continue;
        if (seen++ >= offset) p.docs.push_back(d);
        if (seen == end) break;
      }
      return p;
    }
  }

  std::vector<std::uint32_t> matches;
  for (std::uint32_t d : driver) {
    const Doc& doc = index.docs[d];
    if (f.starredOnly && source != Source::starred && !lib.starred.flag[d]) continue;
    if (!f.folder.empty() && source != Source::folder && doc.view->folder != f.folder) continue;
    if (f.category >= 0 && source != Source::category && doc.core->category != f.category) continue;
    // The driver's own condition is skipped. An exact search list needs no text test, but hashed
    // candidates must each be checked.
    if (!f.query.empty() && !(source == Source::search && exactSearch) && !index.contains(d, f.query)) continue;
    matches.push_back(d);
  }
  Page p;
  p.count = matches.size();
  std::size_t end = pageEnd(offset, limit, matches.size());
  if (offset >= end) return p;
  if (sort == LibrarySort::recent && source != Source::starred) {
    // Every list but the stars is numbered in this order already.
    p.docs.assign(matches.begin() + static_cast<std::ptrdiff_t>(offset),
                  matches.begin() + static_cast<std::ptrdiff_t>(end));
    return p;
  }
  // Only the first end matches by rank need ordering; partial_sort leaves the rest unsorted.
  const auto& r = index.sorted(sort).rank;
  auto byRank = [&](std::uint32_t a, std::uint32_t b) { return r[a] < r[b]; };
  std::partial_sort(matches.begin(), matches.begin() + static_cast<std::ptrdiff_t>(end), matches.end(), byRank);
  p.docs.assign(matches.begin() + static_cast<std::ptrdiff_t>(offset),
                matches.begin() + static_cast<std::ptrdiff_t>(end));
  return p;
}

// Any other view, including "all", is labelled "All documents".
std::string viewLabel(std::string_view view) {
  if (view == "recent") return "Recent";
  if (view == "starred") return "Bookmarks";
  return "All documents";
}

std::string expiryText(const std::string& expires, const std::string& today) {
  // today is passed on only when it is a valid day. When shortDate gives nothing, the raw expires
  // text is shown.
  std::optional<std::string> shown = today.empty() || !time::isDay(today)
                                         ? time::shortDate(expires)
                                         : time::shortDate(expires, std::string_view(today));
  return "Expires " + (shown ? *shown : expires);
}

std::string folderTitle(const VaultState& state, const std::string& folder) {
  const records::Record* f = state.getRecord(folder);
  // Falls back to "Folder" for an unknown id, a record that is not a folder, or an empty title.
  if (!f || (*f)["type"].asString() != "folder" || (*f)["title"].asString().empty()) return "Folder";
  return (*f)["title"].asString();
}

// The non-archived Notes folders, depth first from the root level, siblings
// by title; each folder once. A folder whose parent is no Notes folder counts
// as a root; an archived folder hides what lies below it.
struct FolderEntry {
  const records::Record* record;
  std::size_t level;
};

const std::vector<FolderEntry>& folderTree(const VaultState& state) {
  return state.memo<std::vector<FolderEntry>>("documents.folderTree", [&] {
    std::unordered_map<std::string, const records::Record*> notes;
    for (const records::Record& f : records::recordsOfType(state, "folder"))
      if (f["tree"].asString() == "notes") notes.emplace(f["id"].asString(), state.getRecord(f["id"].asString()));
    struct Keyed {
      std::string key, title, id;
      const records::Record* record;
    };
    std::unordered_map<std::string, std::vector<Keyed>> children;
    std::vector<Keyed> roots;
    for (const records::Record& f : records::recordsOfType(state, "folder")) {
      const std::string& id = f["id"].asString();
      auto it = notes.find(id);
      if (it == notes.end()) continue;
      const std::string& title = f["title"].asString();
      Keyed k{titleKey(title), title, id, it->second};
      const std::string& parent = f["parent"].asString();
      // A folder with no parent, itself as parent, or a parent outside the Notes tree starts at
      // the root level.
      if (parent.empty() || parent == id || !notes.count(parent))
        roots.push_back(std::move(k));
      else
        children[parent].push_back(std::move(k));
    }
    auto byTitle = [](const Keyed& a, const Keyed& b) {
      if (a.key != b.key) return a.key < b.key;
      if (a.title != b.title) return a.title < b.title;
      return a.id < b.id;
    };
    std::sort(roots.begin(), roots.end(), byTitle);
    for (auto& [_, list] : children) std::sort(list.begin(), list.end(), byTitle);

    std::vector<FolderEntry> out;
    std::unordered_set<std::string> seen;
    std::vector<std::pair<const Keyed*, std::size_t>> stack;
    // Depth first with an explicit stack; children are pushed in reverse so they pop in title
    // order. seen stops repeats, and an archived folder is skipped without pushing its children,
    // which hides its subtree.
    auto walk = [&] {
      while (!stack.empty()) {
        auto [k, level] = stack.back();
        stack.pop_back();
        if (!seen.insert(k->id).second || isArchived(*k->record)) continue;
        out.push_back(FolderEntry{k->record, level});
        auto it = children.find(k->id);
        if (it == children.end()) continue;
        for (auto c = it->second.rbegin(); c != it->second.rend(); ++c) stack.emplace_back(&*c, level + 1);
      }
    };
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.emplace_back(&*it, 0);
    walk();

    // Folders whose parents run in a circle never meet the root level; so
    // that none of them goes missing, the first of them by title starts a
    // tree of its own, unless an archived folder lies above it.
    std::vector<const Keyed*> rest;
    for (const auto& [_, list] : children)
      for (const Keyed& k : list)
        if (!seen.count(k.id)) rest.push_back(&k);
    std::sort(rest.begin(), rest.end(), [&](const Keyed* a, const Keyed* b) { return byTitle(*a, *b); });
    // Follows parent links until the chain leaves the Notes folders or comes back to an id it has
    // visited; true when any folder on the way, itself included, is archived.
    auto hidden = [&](const Keyed* k) {
      std::unordered_set<std::string> chain;
      std::string id = k->id;
      while (notes.count(id) && chain.insert(id).second) {
        const records::Record& f = *notes.at(id);
        if (isArchived(f)) return true;
        id = f["parent"].asString();
      }
      return false;
    };
    for (const Keyed* k : rest) {
      if (seen.count(k->id) || hidden(k)) continue;
      // Each such tree starts at level 0.
      stack.emplace_back(k, 0);
      walk();
    }
    return out;
  });
}

// Keeps string values; anything else becomes JSON null.
Value orNull(const Value& v) { return v.isString() ? v : Value(); }

}  // namespace

ListResult libraryList(const VaultState& state, const Value& notebook, SearchTextCache* cache,
                       const ListQuery& q) {
  Library lib = libraryOf(state, notebook, cache);
  // Unknown views read as "all". A category that is empty or "all" means any, and an unknown key
  // gives -2 so nothing matches.
  std::string view = q.view == "recent" || q.view == "starred" ? q.view : "all";
  bool anyCategory = q.category.empty() || q.category == "all";
  Filter f;
  f.starredOnly = view == "starred";
  f.category = anyCategory ? -1 : (categoryIndex(q.category) >= 0 ? categoryIndex(q.category) : -2);
  f.folder = q.folder;
  f.query = lowerCase(q.query);
  // Without an explicit sort, the recent view lists newest added first; the others use most
  // recently updated.
  LibrarySort sort = q.sort ? *q.sort : (view == "recent" ? LibrarySort::added : LibrarySort::recent);
  Page page = selectDocs(lib, f, sort, q.offset, q.limit);

  ListResult out;
  out.count = page.count;
  for (std::uint32_t d : page.docs) {
    const Doc& doc = lib.index.docs[d];
    const DocCore& c = *doc.core;
    // Example line: "Bill · 2 files", with the issuer and an expiry text added between the parts
    // when present.
    std::string line = c.details.category;
    if (!c.details.issuer.empty()) line += " · " + c.details.issuer;
    line += " · " + plural(doc.files, "file", "files");
    if (!c.details.expires.empty()) line += " · " + expiryText(c.details.expires, q.today);
    out.rows.push_back(Value(json::Members{{"id", doc.view->id},
                                           {"title", c.title.empty() ? "Untitled" : c.title},
                                           {"kind", Value(doc.kind)},
                                           {"route", c.route},
                                           {"folder", doc.view->folder},
                                           {"category", c.details.category},
                                           {"issuer", c.details.issuer},
                                           {"files", static_cast<double>(doc.files)},
                                           {"expires", c.details.expires},
                                           {"line", line},
                                           {"starred", static_cast<bool>(lib.starred.flag[d])},
                                           {"created", doc.view->created},
                                           {"updated", doc.view->updated}}));
  }
  // Heading priority: folder title, then the view label when no category is chosen, then the
  // category's plural.
  if (!q.folder.empty()) {
    out.heading = folderTitle(state, q.folder);
  } else if (anyCategory) {
    out.heading = viewLabel(view);
  } else {
    int c = categoryIndex(q.category);
    out.heading = c >= 0 ? std::string(kCategories[static_cast<std::size_t>(c)].plural) : "Documents";
  }
  out.storage = storageLine(lib.index.storageBytes);
  // Any search, category or non-"all" view gets the no-match texts; otherwise, even with a folder
  // chosen, the welcome texts are used.
  if (!q.query.empty() || !anyCategory || view != "all") {
    out.emptyTitle = "No matching documents";
    out.emptyText = "Try another search or category.";
  } else {
    out.emptyTitle = "A safe place for your originals";
    out.emptyText =
        "Add your first bill, invoice or contract using the rail, or drag it into this pane. Your files and "
        "details stay together in your encrypted vault.";
  }
  return out;
}

SidebarResult librarySidebar(const VaultState& state, const Value& notebook, SearchTextCache* cache,
                             const SidebarQuery& q) {
  Library lib = libraryOf(state, notebook, cache);
  const std::string& m = q.mode;
  std::string mode = m == "recent" || m == "starred" || m == "categories" || m == "folders" ? m : "all";
  std::string needle = lowerCase(unicode::trim(q.query));
  bool searching = !needle.empty();
  // Lowercases each text on every call, then looks for the trimmed, lowercased query.
  auto contains = [&](std::string_view text) { return lowerCase(text).find(needle) != std::string::npos; };

  SidebarResult out;
  std::vector<Value> rows;
  if (mode == "categories") {
    out.heading = "Categories";
    out.label = "Document categories";
    for (std::size_t c = 0; c < kCategories.size(); ++c) {
      std::size_t count = lib.index.categoryCount[c];
      bool routed = q.category == kCategories[c].key;
      // A category row appears when it has documents or is the routed one, and when searching,
      // only if its plural matches. It is current only when no document or folder is open.
      if ((count == 0 && !routed) || (searching && !contains(kCategories[c].plural))) continue;
      rows.push_back(Value(json::Members{{"category", Value(kCategories[c].key)},
                                         {"label", Value(kCategories[c].plural)},
                                         {"count", static_cast<double>(count)},
                                         {"route", libraryRoute("all", kCategories[c].key)},
                                         {"current", routed && q.open.empty() && q.folder.empty()}}));
    }
    if (rows.empty()) out.empty = searching ? "No matching categories." : "Categories appear as you file documents.";
  } else if (mode == "folders") {
    out.heading = "Folders";
    out.label = "Document folders";
    for (const FolderEntry& e : folderTree(state)) {
      const records::Record& f = *e.record;
      const std::string& title = f["title"].asString();
      if (searching && !contains(title)) continue;
      const std::string& id = f["id"].asString();
      auto docs = lib.index.byFolder.find(id);
      // count covers documents filed directly in the folder, not in its subfolders; level is
      // capped at 8.
      rows.push_back(Value(json::Members{
          {"id", id},
          {"title", title},
          {"level", static_cast<double>(std::min<std::size_t>(e.level, 8))},
          {"count", static_cast<double>(docs == lib.index.byFolder.end() ? 0 : docs->second.size())},
          {"route", records::routeOf(&f, state)},
          {"current", q.folder == id},
          {"locked", f["locked"].asBool()},
          {"role", orNull(f["role"])},
          {"bind", orNull(f["bind"])},
          {"parent", orNull(f["parent"])}}));
    }
    if (rows.empty()) out.empty = "No matching folders.";
  } else {
    out.heading = viewLabel(mode);
    out.label = out.heading + " documents";
    Filter f;
    f.starredOnly = mode == "starred";
    f.query = needle;
    // Document modes sort by title, except recent, which sorts newest added first; selectDocs
    // pages the rows, so this branch returns early.
    LibrarySort sort = mode == "recent" ? LibrarySort::added : LibrarySort::title;
    Page page = selectDocs(lib, f, sort, q.offset, q.limit);
    out.count = page.count;
    for (std::uint32_t d : page.docs) {
      const Doc& doc = lib.index.docs[d];
      const DocCore& c = *doc.core;
      rows.push_back(Value(json::Members{
          {"id", doc.view->id},
          {"title", c.title.empty() ? "Untitled" : c.title},
          {"kind", Value(doc.kind)},
          {"sub", c.details.issuer.empty() ? c.details.category : c.details.issuer},
          {"route", c.route},
          {"current", !q.open.empty() && q.open == doc.view->id}}));
    }
    out.countLine = plural(page.count, "document", "documents") + (mode == "recent" ? " · Recently added" : "");
    if (page.count == 0)
      out.empty = searching            ? "No matching documents."
                  : mode == "starred" ? "Star a document to keep it close at hand."
                                      : "Your documents will appear here.";
    out.rows = std::move(rows);
    return out;
  }
  // Categories and folders are built in full and paged here; count is the total number of rows,
  // not the page size.
  out.count = rows.size();
  std::size_t end = pageEnd(q.offset, q.limit, rows.size());
  for (std::size_t i = q.offset; i < end; ++i) out.rows.push_back(std::move(rows[i]));
  return out;
}

}  // namespace folian::documents
