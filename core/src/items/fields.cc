// Field tables of the typed records whose properties the workspace edits.
#include "items/fields.h"

#include <map>

namespace folian::items {
namespace {

// The colour options shared by projects and places.
const std::vector<std::string> kLabelColours = {"blue", "plum", "crimson", "brown", "teal",
                                                "orange", "amber", "green", "gray"};

// The helpers set only what they name; the other members keep the defaults from Field.
Field field(std::string key, std::string label, Kind kind) {
  Field f;
  f.key = std::move(key);
  f.label = std::move(label);
  f.kind = kind;
  return f;
}
Field select(std::string key, std::string label, std::vector<std::string> options) {
  Field f = field(std::move(key), std::move(label), Kind::select);
  f.options = std::move(options);
  return f;
}
Field relation(std::string key, std::string label, std::vector<std::string> to, bool many = false) {
  Field f = field(std::move(key), std::move(label), Kind::relation);
  f.to = std::move(to);
  f.many = many;
  return f;
}
Field readonly(Field f) {
  f.readonly = true;
  return f;
}

// Built once on its first call, since a function-local static is initialised only once. The
// returned reference and pointers into it stay valid for the life of the program.
const std::map<std::string, std::vector<Field>, std::less<>>& tables() {
  static const std::map<std::string, std::vector<Field>, std::less<>> t = {
      {"project",
       {relation("client", "Client", {"org"}), select("status", "Status", {"Active", "Paused", "Done"}),
        field("repo", "Repo", Kind::url), field("rate", "Hourly rate", Kind::money),
        select("color", "Colour", kLabelColours), readonly(field("tag", "Tag", Kind::text))}},
      {"place",
       {select("kind", "Kind", {"Short-term rental", "Long-term rental", "Home", "Other"}),
        field("address", "Address", Kind::text), field("unit", "Unit", Kind::text),
        field("listingName", "Listing name", Kind::text), field("listingUrl", "Listing URL", Kind::url),
        field("liveSince", "Live since", Kind::date), field("sharedMeters", "Shared meters", Kind::boolean),
        field("utilitiesToTenant", "Utilities to tenant", Kind::boolean),
        field("monthlyBills", "Expected monthly bills", Kind::tags), select("color", "Colour", kLabelColours),
        readonly(field("tag", "Tag", Kind::text))}},
      // What is left of an item's fields once its editable ones are carried
      // out by the todo, event and note operations: the read-only ones.
      {"item",
       {readonly(select("status", "Status", {"todo", "doing", "waiting", "done"})),
        readonly(relation("project", "Project", {"project"})), field("reminder", "Reminder", Kind::computed),
        readonly(field("start", "Start", Kind::datetime)), readonly(field("end", "End", Kind::datetime)),
        readonly(field("calendar", "Calendar", Kind::text)), readonly(field("location", "Location", Kind::text)),
        readonly(field("date", "Date", Kind::date))}},
  };
  return t;
}

}  // namespace

// A linear scan of the type's fields that returns a pointer into the static table. It returns
// nullptr for an unknown key and for any type without a table, such as "person".
const Field* fieldOf(std::string_view type, std::string_view key) {
  auto it = tables().find(type);
  if (it == tables().end()) return nullptr;
  for (const Field& f : it->second)
    if (f.key == key) return &f;
  return nullptr;
}

// The listed keys hold for every type. Invoices add status, number and payments, so ("invoice",
// "status") is true and ("project", "status") is false.
bool changesOnlyByOwnAction(std::string_view type, std::string_view key) {
  static const char* kOwn[] = {"id",       "type",    "title",   "handle",    "tag",       "slug",   "folder",
                               "parent",   "archived", "created", "createdBy", "updated", "updatedBy", "aliases"};
  for (const char* k : kOwn)
    if (key == k) return true;
  return type == "invoice" && (key == "status" || key == "number" || key == "payments");
}

// Known types take their label from the table. Any other type only has its first ASCII lowercase
// letter raised, so "vendor" becomes "Vendor" and an empty type stays empty.
std::string typeLabel(std::string_view type) {
  static const std::map<std::string, std::string, std::less<>> kLabels = {
      {"person", "Person"}, {"org", "Organization"}, {"place", "Place"},   {"project", "Project"},
      {"item", "Item"},     {"note", "Note"},        {"topic", "Topic"},   {"invoice", "Invoice"},
      {"bill", "Bill"},     {"stay", "Stay"},        {"folder", "Folder"}, {"page", "Page"}};
  auto it = kLabels.find(type);
  if (it != kLabels.end()) return it->second;
  std::string s(type);
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

}  // namespace folian::items
