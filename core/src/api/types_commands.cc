// Commands over the record types: the type table the front end lists and
// labels from, and whether a record reads as a page.
#include "api/commands.h"
#include "folian/records/model.h"

namespace folian::api {
namespace {

using json::Value;

std::string_view className(records::TypeClass cls) {
  switch (cls) {
    case records::TypeClass::page:
      return "page";
    case records::TypeClass::record:
      return "record";
    case records::TypeClass::system:
      return "system";
  }
  return "record";
}

// {"cmd":"types.list"} → {"value":[{type, class, page, label, plural, icon, tree, home}, …]} in table order;
// `tree` and `home` are null for types that live in no tree.
Result<Fields> typesListCmd(const Value&, SessionState&) {
  json::Array rows;
  for (const records::TypeInfo& info : records::typeTable()) {
    rows.push_back(Value(Fields{
        {"type", info.type},
        {"class", className(info.cls)},
        {"page", info.cls == records::TypeClass::page},
        {"label", info.label},
        {"plural", info.plural},
        {"icon", info.icon},
        {"tree", info.tree.empty() ? Value() : Value(info.tree)},
        {"home", info.homeRole.empty() ? Value() : Value(info.homeRole)},
    }));
  }
  return valueOf(Value(std::move(rows)));
}

// {"cmd":"record.pageLike","record":R} → {"value":true|false}: a page, or an item with a body.
Result<Fields> pageLikeCmd(const Value& req, SessionState&) {
  auto record = Args(req).any("record");
  if (!record) return record.error();
  if (!record->isObject()) return fieldError("record", "a record");
  return valueOf(records::isPageLike(*record));
}

}  // namespace

void addTypesCommands(CommandTable& t) {
  t.push_back({"types.list", typesListCmd});
  t.push_back({"record.pageLike", pageLikeCmd});
}

}  // namespace folian::api
