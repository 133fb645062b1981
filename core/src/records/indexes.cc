/*
 * Derives lookup tables over a vault state: records grouped by type, item records grouped by
 * facet, filed records grouped by their containing folder, and an index of inbound references
 * built from the relation table. Each table is built in one pass over the records and stored
 * through state.memo under a fixed key, and lookups of a missing key return a shared empty list.
 * The file also answers folder questions (the folder with a given role, the ancestor path and its
 * label), the route of a record, and the reason a record may not be deleted.
 */
#include "folian/records/indexes.h"

#include <unordered_set>

#include "folian/records/ids.h"
#include "folian/records/lookup.h"
#include "folian/records/model.h"

namespace folian::records {
namespace {

using RecordsBy = std::unordered_map<std::string, std::vector<Record>>;

// Folders are contained by `parent`, page types by `folder`, and items with a body facet by
// `body.folder`. Any other record has no container.
std::string containerOf(const Record& r) {
  const std::string type = r["type"].asString();
  if (type == "folder") return r["parent"].asString();
  if (isPageType(type)) return r["folder"].asString();
  if (hasFacet(r, "body")) return r["body"]["folder"].asString();
  return {};
}

// Only records accepted here enter the childrenOf table. It covers the same three cases
// containerOf handles.
bool filed(const Record& r) {
  const std::string type = r["type"].asString();
  return type == "folder" || isPageType(type) || hasFacet(r, "body");
}

const std::vector<Record>& lookupIn(const RecordsBy& map, std::string_view key) {
  // A function-local static, so the returned reference stays valid for a key that has no entry.
  static const std::vector<Record> kNone;
  auto it = map.find(std::string(key));
  return it == map.end() ? kNone : it->second;
}

// The values of a (possibly dotted) relation field: a single text or a list
// of texts; for "shares.person" the `person` of each entry of `shares`.
std::vector<std::string> relationValues(const Record& r, std::string_view field) {
  std::vector<std::string> out;
  auto addValue = [&](const json::Value& v) {
    if (v.isString() && !v.asString().empty()) out.push_back(v.asString());
    for (const json::Value& item : v.items())
      if (item.isString() && !item.asString().empty()) out.push_back(item.asString());
  };
  // Only the first dot splits the field, so "a.b.c" reads `b.c` inside `a`.
  std::size_t dot = field.find('.');
  if (dot == std::string_view::npos) {
    addValue(r[field]);
    return out;
  }
  const json::Value& outer = r[field.substr(0, dot)];
  std::string_view inner = field.substr(dot + 1);
  // A list of entries gives one value per entry, and a single object gives one value. Empty texts
  // and non-text items are skipped.
  if (outer.isArray()) {
    for (const json::Value& entry : outer.items()) addValue(entry[inner]);
  } else {
    addValue(outer[inner]);
  }
  return out;
}

}  // namespace

const std::vector<Record>& recordsOfType(const VaultState& state, std::string_view type) {
  const RecordsBy& byType = state.memo<RecordsBy>("recordsOfType", [&] {
    RecordsBy map;
    // Records keep the order forEachRecord gives them within each type.
    state.forEachRecord([&](const Record& r) { map[r["type"].asString()].push_back(r); });
    return map;
  });
  return lookupIn(byType, type);
}

const std::vector<Record>& recordsWithFacet(const VaultState& state, std::string_view facet) {
  const RecordsBy& byFacet = state.memo<RecordsBy>("recordsWithFacet", [&] {
    RecordsBy map;
    // Only item records are scanned, and only these five facets are recorded, so any other facet
    // name finds nothing. An item with several facets appears in each of their lists.
    for (const Record& r : recordsOfType(state, "item"))
      for (const char* f : {"task", "time", "body", "links", "reminders"})
        if (hasFacet(r, f)) map[f].push_back(r);
    return map;
  });
  return lookupIn(byFacet, facet);
}

const std::vector<Record>& childrenOf(const VaultState& state, std::string_view folder) {
  const RecordsBy& children = state.memo<RecordsBy>("childrenOf", [&] {
    RecordsBy map;
    state.forEachRecord([&](const Record& r) {
      // The map is keyed by the text containerOf returns, so a folder's children are listed under
      // its id.
      if (filed(r)) map[containerOf(r)].push_back(r);
    });
    return map;
  });
  return lookupIn(children, folder);
}

const Record* folderByRole(const VaultState& state, std::string_view role) {
  // Returns the first folder in type order whose role matches, looked up again by id so the
  // pointer refers to the state's own record.
  for (const Record& f : recordsOfType(state, "folder"))
    if (f["role"].asString() == role) return state.getRecord(f["id"].asString());
  return nullptr;
}

const Record* homeFolder(const VaultState& state, std::string_view type) {
  const TypeInfo* info = typeInfo(type);
  // Gives null when the type is unknown or has no home role.
  if (!info || info->homeRole.empty()) return nullptr;
  return folderByRole(state, info->homeRole);
}

std::vector<Record> folderPath(const VaultState& state, std::string_view folder) {
  std::vector<Record> path;
  std::unordered_set<std::string> seen;
  std::string id(folder);
  // Walks parent links upward and stops at an empty parent, a missing or non-folder record, or an
  // id already seen. With c under b under a, starting from c, the walk collects c, b, a, and the
  // result is reversed to a, b, c. A cycle a to b to a, started at a, gives b, a.
  while (!id.empty() && !seen.count(id)) {
    const Record* f = state.getRecord(id);
    if (!f || (*f)["type"].asString() != "folder") break;
    seen.insert(id);
    path.push_back(*f);
    id = (*f)["parent"].asString();
  }
  return {path.rbegin(), path.rend()};
}

std::string folderPathLabel(const VaultState& state, std::string_view folder,
                            std::string_view separator) {
  std::string out;
  for (const Record& f : folderPath(state, folder)) {
    if (!out.empty()) out += separator;
    const std::string& title = f["title"].asString();
    // A folder with an empty title is shown by its dir, so ancestors "Vault" and an untitled "w"
    // joined with " / " read "Vault / w".
    out += title.empty() ? f["dir"].asString() : title;
  }
  return out;
}

std::string routeOf(const json::Value* record, const VaultState&) {
  // Null and non-object input route to the inbox.
  if (!record || !record->isObject()) return "#/inbox";
  const Record& r = *record;
  const std::string type = r["type"].asString();
  const std::string suffix = idSuffix(r["id"].asString());
  const std::string& slug = r["slug"].asString();
  auto dayOf = [](const json::Value& stamp) { return stamp.asString().substr(0, 10); };
  if (type == "item") {
    if (hasFacet(r, "body")) {
      const json::Value& noteSlug = r["body"]["slug"];
      return "#/notes/" + (noteSlug.isString() ? noteSlug.asString() : slug);
    }
    if (hasFacet(r, "task")) return "#/todos/" + suffix;
    if (hasFacet(r, "time"))
      return "#/calendar/day/" + dayOf(r["time"]["start"]) + "?sheet=event/" + suffix;
    return "#/inbox";
  }
  if (type == "folder") return "#/" + r["tree"].asString() + "/f/" + suffix;
  if (type == "proposal") return "#/inbox?sheet=approve/" + suffix;
  if (type == "settings") return "#/settings";
  if (type == "note") return "#/notes/" + slug;
  if (type == "topic") return "#/wiki/" + slug;
  if (type == "person" || type == "org") return "#/people/" + slug;
  if (type == "project") return "#/projects/" + slug;
  if (type == "place") return "#/places/" + slug;
  if (type == "todo") return "#/todos/" + suffix;
  if (type == "event") return "#/calendar/day/" + dayOf(r["start"]) + "?sheet=event/" + suffix;
  return "#/inbox";
}

// Returns the message that explains why the record can't be deleted, or nullopt when it can.
std::optional<std::string> deletableReason(const json::Value& r, const VaultState& state) {
  static const std::string kOutside = "Events from Google Calendar are changed there.";
  const std::string type = r["type"].asString();
  if (type == "item" && hasFacet(r, "time")) {
    const json::Value& source = r["time"]["source"];
    // A missing or non-text source counts as local. Any source text other than the local one named
    // in the code refuses deletion, and an item that also has a task or body gets advice to remove
    // those parts alone.
    if (source.isString() && source.asString() != "orvo") {
      if (hasFacet(r, "task") || hasFacet(r, "body"))
        return kOutside + " Remove the todo or the note on its own.";
      return kOutside;
    }
  }
  if (type == "folder") {
    bool locked = r["locked"].asBool();
    const std::string& role = r["role"].asString();
    // A locked folder with a role uses that role's message when folderRoleMessage has one, and
    // otherwise falls through to the generic locked message below.
    if (locked && !role.empty()) {
      if (auto message = folderRoleMessage(role)) return std::string(*message);
    }
    if (locked) return std::string("This folder is locked.");
    // A folder whose `bind` names an existing record belongs to that record. The owner's type
    // label is lowercased in ASCII, so a label "Project" reads "project" in the message.
    if (const Record* owner = state.getRecord(r["bind"].asString())) {
      const TypeInfo* info = typeInfo((*owner)["type"].asString());
      std::string label = info ? std::string(info->label) : (*owner)["type"].asString();
      for (char& c : label)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      return "Belongs to " + titleOf(owner) + ". Delete the " + label + " instead.";
    }
  }
  if (type == "settings") return std::string("Settings can't be deleted.");
  if (type == "person" && r["isYou"].asBool()) return std::string("This is you. It can't be deleted.");
  if (type == "event") {
    const json::Value& source = r["source"];
    if (source.isString() && source.asString() != "orvo") return kOutside;
  }
  return std::nullopt;
}

const std::unordered_map<std::string, std::vector<Inbound>>& inboundIndex(const VaultState& state) {
  using Index = std::unordered_map<std::string, std::vector<Inbound>>;
  return state.memo<Index>("inboundIndex", [&] {
    Index index;
    state.forEachRecord([&](const Record& r) {
      const std::string type = r["type"].asString();
      const std::string& from = r["id"].asString();
      for (const Relation& rel : relationTable()) {
        if (rel.from != type) continue;
        std::unordered_set<std::string> seen;
        for (const std::string& value : relationValues(r, rel.field)) {
          // Values are resolved through findRecord, so a reference by another name is indexed
          // under the target's id. A value that resolves to nothing is kept as written.
          const Record* target = findRecord(state, value);
          std::string id = target ? (*target)["id"].asString() : value;
          // The seen set is per record and per relation, so a target listed twice in one field
          // adds one entry. The same target reached through two relations adds two.
          if (!seen.insert(id).second) continue;
          // Each entry records the referring record's id, the relation key and the field it came
          // from.
          index[id].push_back(Inbound{from, std::string(rel.key), std::string(rel.field)});
        }
      }
    });
    return index;
  });
}

}  // namespace folian::records
