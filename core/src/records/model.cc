/*
 * Holds the static tables that describe record types, folder roles and link relations, plus
 * predicates that classify a record's JSON by type and facets. Type and role lookups scan small
 * constexpr arrays in order. The relation table is built once, on its first use. Facets such as
 * body, task and time count only on "item" records. hasFacet enforces that rule, and kindOf and
 * isPageLike build on it.
 */
#include "folian/records/model.h"

#include <array>

#include "folian/records/ids.h"

namespace folian::records {
namespace {

// One-letter aliases for the class column of kTypes.
constexpr TypeClass P = TypeClass::page, R = TypeClass::record, S = TypeClass::system;

// Columns are the type name, class, singular and plural labels, and icon name. Two more strings
// are filled only on the six page rows: "notes" or "wiki", then a name that also appears as a role
// in kRoles. Adding a row needs the declared size raised too.
constexpr std::array<TypeInfo, 21> kTypes{{
    {"item", R, "Item", "Items", "check", "", ""},
    {"folder", S, "Folder", "Folders", "folder", "", ""},
    {"proposal", S, "Proposed change", "Proposed changes", "upload", "", ""},
    {"mark", S, "Mark", "Marks", "flag", "", ""},
    {"settings", S, "Settings", "Settings", "settings", "", ""},
    {"note", P, "Document", "Documents", "note", "notes", "inbox"},
    {"topic", P, "Wiki page", "Wiki pages", "file", "wiki", "topics"},
    {"person", P, "Person", "People", "user", "wiki", "people"},
    {"org", P, "Organization", "Organizations", "building", "wiki", "orgs"},
    {"place", P, "Place", "Places", "house", "wiki", "wiki-places"},
    {"project", P, "Project", "Projects", "box", "wiki", "wiki-projects"},
    {"invoice", R, "Invoice", "Invoices", "receipt", "", ""},
    {"bill", R, "Bill", "Bills", "file", "", ""},
    {"stay", R, "Stay", "Stays", "bed", "", ""},
    {"security", R, "Security", "Securities", "chart", "", ""},
    {"txn", R, "Transaction", "Transactions", "coins", "", ""},
    {"series", S, "Price series", "Price series", "chart", "", ""},
    {"timeentry", R, "Time entry", "Time entries", "timer", "", ""},
    {"transcript", R, "Transcript", "Transcripts", "mic", "", ""},
    {"todo", R, "Todo", "Todos", "check", "", ""},
    {"event", R, "Event", "Events", "calendar", "", ""},
}};

// Maps a role name to a message for folders with that role. The test expects the "daily" message
// when a locked daily folder is refused deletion.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kRoles{{
    {"daily", "Daily notes live here."},
    {"inbox", "Captures land here."},
    {"meetings", "Meeting notes land here."},
    {"places", "Place notes live here."},
    {"projects", "Project notes live here."},
    {"people", "Person pages live here."},
    {"orgs", "Organization pages live here."},
    {"wiki-places", "Place pages live here."},
    {"wiki-projects", "Project pages live here."},
    {"topics", "New wiki pages land here."},
    {"corrections", "Your corrections to the wiki live here."},
}};

// Each row gives a relation name, the source type, a dotted field path within the source, the
// allowed target types, a flag and a group label. The flag is true on item.people and
// bill.shares.person, which the tests fill with lists, and on stay.guests and topic.sources.
const std::vector<Relation>& relations() {
  using V = std::vector<std::string_view>;
  const V anyTarget{"item", "topic", "person", "org", "place", "project", "invoice", "bill", "stay"};
  // As a function-local static, the table is initialized once, on the first call, and C++11 makes
  // that initialization thread-safe; anyTarget is copied in only then.
  static const std::vector<Relation> table = {
      {"person.org", "person", "org", V{"org"}, false, "people"},
      {"project.client", "project", "client", V{"org"}, false, "projects"},
      {"invoice.billTo", "invoice", "billTo", V{"person", "org"}, false, "invoices"},
      {"invoice.project", "invoice", "project", V{"project"}, false, "invoices"},
      {"invoice.place", "invoice", "place", V{"place"}, false, "money"},
      {"invoice.stay", "invoice", "stay", V{"stay"}, false, "invoices"},
      {"bill.place", "bill", "place", V{"place"}, false, "bills"},
      {"bill.issuer", "bill", "issuer", V{"org"}, false, "linked"},
      {"bill.shares.person", "bill", "shares.person", V{"person"}, true, "money"},
      {"stay.place", "stay", "place", V{"place"}, false, "stays"},
      {"stay.guest", "stay", "guest", V{"person"}, false, "stays"},
      {"stay.guests", "stay", "guests", V{"person"}, true, "stays"},
      {"stay.billedTo", "stay", "billedTo", V{"person", "org"}, false, "linked"},
      {"item.people", "item", "links.people", V{"person"}, true, "todos"},
      {"item.project", "item", "links.project", V{"project"}, false, "todos"},
      {"item.place", "item", "links.place", V{"place"}, false, "todos"},
      {"item.about", "item", "links.about", anyTarget, false, "todos"},
      {"org.related", "org", "related", V{"org"}, false, "linked"},
      {"topic.sources", "topic", "sources", anyTarget, true, "linked"},
  };
  return table;
}

}  // namespace

std::span<const TypeInfo> typeTable() { return kTypes; }

const TypeInfo* typeInfo(std::string_view type) {
  // A linear search that returns nullptr for an unknown type.
  for (const TypeInfo& t : kTypes)
    if (t.type == type) return &t;
  return nullptr;
}

std::optional<std::string_view> folderRoleMessage(std::string_view role) {
  // An unknown role gives nullopt; isFolderRole tests exactly that.
  for (const auto& [r, message] : kRoles)
    if (r == role) return message;
  return std::nullopt;
}

bool isFolderRole(std::string_view role) { return folderRoleMessage(role).has_value(); }

std::span<const Relation> relationTable() { return relations(); }

std::string recordType(const json::Value& record) {
  // A string "type" wins; otherwise the type is derived from the id through typeOfId.
  if (record["type"].isString()) return record["type"].asString();
  return typeOfId(record["id"].asString());
}

bool isPageType(std::string_view type) {
  return type == "note" || type == "topic" || type == "person" || type == "org" ||
         type == "place" || type == "project";
}

// Reads only the "type" field, unlike recordType, so a record without a type is never a page here.
bool isPage(const json::Value& record) { return isPageType(record["type"].asString()); }

bool isPageLike(const json::Value& record) { return isPage(record) || hasFacet(record, "body"); }

bool hasFacet(const json::Value& record, std::string_view facet) {
  // An absent or null member is not a facet. "reminders" counts only as a non-empty array, while
  // any other facet counts for any non-null value, even an empty object.
  if (record["type"].asString() != "item") return false;
  const json::Value* v = record.find(facet);
  if (!v || v->isNull()) return false;
  if (facet == "reminders") return v->isArray() && v->size() > 0;
  return true;
}

std::string kindOf(const json::Value& record) {
  // Checked in this order, so an item with both body and task is a "note". An item with no facet
  // keeps its type, "item".
  if (hasFacet(record, "body")) return "note";
  if (hasFacet(record, "task")) return "todo";
  if (hasFacet(record, "time")) return "event";
  return record["type"].asString();
}

}  // namespace folian::records
