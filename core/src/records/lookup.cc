/*
 * Resolves records by identifier, alias or typed reference key, derives display titles, and picks
 * free slugs and handles. The alias map and the reference tables are requested from the state's
 * memo under fixed keys. Each comes with a builder that walks every record. findRecord and
 * resolveRef read those tables. The uniqueness helpers instead scan all records on every call and
 * hand the set of taken strings to firstFree, which returns the first unused name.
 */
#include "folian/records/lookup.h"

#include <algorithm>
#include <unordered_set>

#include "folian/records/model.h"
#include "folian/records/text.h"

namespace folian::records {
namespace {

using AliasMap = std::unordered_map<std::string, std::string>;

// Maps each string in a record's "ids" list to that record's "id", skipping entries that are not
// strings. Because operator[] assigns, when two records list the same alias the one forEachRecord
// visits later keeps it; the test expects topic:c over topic:a.
const AliasMap& aliasIds(const VaultState& state) {
  return state.memo<AliasMap>("aliasIds", [&] {
    AliasMap map;
    state.forEachRecord([&](const Record& r) {
      for (const json::Value& alias : r["ids"].items())
        if (alias.isString()) map[alias.asString()] = r["id"].asString();
    });
    return map;
  });
}

// Lowers only ASCII A–Z. Every byte of a multi-byte UTF-8 sequence is 0x80 or above and passes
// through unchanged.
std::string asciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

std::string numberText(const json::Value& v) {
  return json::write(v);  // integers are written without a fraction
}

// The first of base, base-2, base-3, … that `taken` does not hold.
std::string firstFree(const std::unordered_set<std::string>& taken, const std::string& base) {
  if (!taken.count(base)) return base;
  // The loop ends because taken is finite. With taken {"ana","ana-2"} and base "ana" it rejects
  // "ana-2" and returns "ana-3".
  for (std::size_t n = 2;; ++n) {
    std::string candidate = base + "-" + std::to_string(n);
    if (!taken.count(candidate)) return candidate;
  }
}

// Person and org records draw slugs from one shared "people" space. Every other type is a space of
// its own, so a place and a person may both use "ana".
std::string slugSpace(std::string_view type) {
  return type == "person" || type == "org" ? "people" : std::string(type);
}

}  // namespace

const Record* findRecord(const VaultState& state, std::string_view id) {
  // A real identifier always wins over an alias, even one that another record lists.
  if (const Record* r = state.getRecord(id)) return r;
  // An empty id never matches, and the alias map is not built at all when no record holds aliases.
  if (id.empty() || state.aliasHolders() == 0) return nullptr;
  const AliasMap& aliases = aliasIds(state);
  auto it = aliases.find(std::string(id));
  // The alias target is looked up again, so the result is nullptr when the alias names no current
  // record.
  return it == aliases.end() ? nullptr : state.getRecord(it->second);
}

// Builds tables keyed by normalized title, normalized alias, lowercased handle, lowercased tag and
// "number/year", each mapping to a record id.
const LookupTables& lookupTables(const VaultState& state) {
  return state.memo<LookupTables>("lookupTables", [&] {
    std::vector<const Record*> ordered;
    ordered.reserve(state.recordCount());
    state.forEachEntry([&](const VaultState::Entry& e) { ordered.push_back(&e.record); });
    // Ordering by the "created" string, then by id, decides which record keeps a contested key.
    // The emplace calls below never replace an entry, so the earliest created record wins for
    // titles, aliases, handles and tags.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Record* a, const Record* b) {
      const std::string& ca = (*a)["created"].asString();
      const std::string& cb = (*b)["created"].asString();
      if (ca != cb) return ca < cb;
      return (*a)["id"].asString() < (*b)["id"].asString();
    });
    LookupTables t;
    for (const Record* rp : ordered) {
      const Record& r = *rp;
      const std::string& id = r["id"].asString();
      const std::string& type = r["type"].asString();
      bool body = hasFacet(r, "body");
      // Only page types and items with a body get page keys. For a body, the note title replaces
      // the record title, so "Record title" on item:n in the test resolves to nothing.
      if (isPageType(type) || body) {
        std::string title = body ? noteTitle(r) : r["title"].asString();
        if (!title.empty()) t.title.emplace(normalizeText(title), id);
        for (const json::Value& a : r["aliases"].items())
          if (a.isString()) t.alias.emplace(normalizeText(a.asString()), id);
      }
      if ((type == "person" || type == "org") && r["handle"].isString())
        t.handle.emplace(asciiLower(r["handle"].asString()), id);
      if ((type == "place" || type == "project") && r["tag"].isString())
        t.tag.emplace(asciiLower(r["tag"].asString()), id);
      if (type == "invoice" && r["number"].isNumber() && r["year"].isNumber())
        t.invoice[numberText(r["number"]) + "/" + numberText(r["year"])] = id;
    }
    return t;
  });
}

// Splits the key at its first colon: "page:old hives" becomes prefix "page" and rest "old hives".
// The rest is looked up verbatim, so it must already be in the table's key form. A key without a
// colon, or with an unknown prefix, gives nullopt.
std::optional<std::string> resolveRef(const VaultState& state, std::string_view key) {
  std::size_t colon = key.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string prefix(key.substr(0, colon));
  std::string rest(key.substr(colon + 1));
  const LookupTables& t = lookupTables(state);
  auto look = [&](const std::unordered_map<std::string, std::string>& table)
      -> std::optional<std::string> {
    auto it = table.find(rest);
    if (it == table.end()) return std::nullopt;
    return it->second;
  };
  if (prefix == "page") {
    // A title match beats any alias match for the same text.
    if (auto id = look(t.title)) return id;
    return look(t.alias);
  }
  if (prefix == "person") return look(t.handle);
  if (prefix == "tag") return look(t.tag);
  if (prefix == "invoice") return look(t.invoice);
  return std::nullopt;
}

std::string noteTitle(const json::Value& record) {
  const json::Value& own = record["body"]["title"];
  // An empty or non-string body title falls back to the record's own title.
  if (own.isString() && !own.asString().empty()) return own.asString();
  return record["title"].asString();
}

std::string titleOf(const json::Value* record) {
  // A null pointer and a non-object value both read as a deleted record.
  if (!record || !record->isObject()) return "Deleted";
  const std::string& title = (*record)["title"].asString();
  if (!title.empty()) return title;
  // recordType falls back to the id prefix when "type" is not a string, so the type fallbacks
  // below also cover records without a type field.
  const std::string type = recordType(*record);
  if (type == "proposal" && (*record)["summary"].isString()) return (*record)["summary"].asString();
  if (type == "mark" && (*record)["rowKey"].isString()) return (*record)["rowKey"].asString();
  if (type == "todo" && (*record)["text"].isString()) return (*record)["text"].asString();
  if (type == "settings") return "Settings";
  // This is the last resort for every other type, and for the listed types whose field is not a
  // string.
  return (*record)["slug"].asString();
}

std::string uniqueSlug(const VaultState& state, std::string_view type, std::string_view slug,
                       std::string_view except) {
  // Collects the record slug and any body slug of every record in the same slug space. The record
  // whose id equals except is skipped so it can keep its own slug. An empty slug asks for
  // "untitled".
  std::string space = slugSpace(type);
  std::unordered_set<std::string> taken;
  state.forEachRecord([&](const Record& r) {
    if (slugSpace(r["type"].asString()) != space || r["id"].asString() == except) return;
    taken.insert(r["slug"].asString());
    const json::Value& bodySlug = r["body"]["slug"];
    if (bodySlug.isString()) taken.insert(bodySlug.asString());
  });
  return firstFree(taken, slug.empty() ? "untitled" : std::string(slug));
}

std::string uniqueNoteSlug(const VaultState& state, std::string_view slug) {
  std::unordered_set<std::string> taken;
  state.forEachRecord([&](const Record& r) {
    // hasFacet is true only for item records, so only items with a body take part. Each
    // contributes its body slug, or its record slug when the body slug is not a string, across all
    // slug spaces.
    if (!hasFacet(r, "body")) return;
    const json::Value& bodySlug = r["body"]["slug"];
    taken.insert(bodySlug.isString() ? bodySlug.asString() : r["slug"].asString());
  });
  return firstFree(taken, slug.empty() ? "untitled" : std::string(slug));
}

std::string uniqueHandle(const VaultState& state, std::string_view field, std::string_view base,
                         std::string_view except) {
  // The field "handle" is checked among persons and orgs; any other field is checked among
  // projects and places, reading that field from them. Taken values and the base are lowercased,
  // so "Ana" blocks "ana". An empty base becomes "x".
  bool handles = field == "handle";
  std::unordered_set<std::string> taken;
  state.forEachRecord([&](const Record& r) {
    const std::string& type = r["type"].asString();
    bool inSpace = handles ? (type == "person" || type == "org") : (type == "project" || type == "place");
    if (!inSpace || r["id"].asString() == except) return;
    const json::Value& v = r[field];
    if (v.isString()) taken.insert(asciiLower(v.asString()));
  });
  return firstFree(taken, base.empty() ? "x" : asciiLower(std::string(base)));
}

}  // namespace folian::records
