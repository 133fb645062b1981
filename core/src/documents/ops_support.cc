/*
 * Helpers shared by the document operations: reading an ids argument, refiling a page or folder
 * through the context's patch, and choosing a title for messages.
 */
#include "documents/ops_support.h"

#include "folian/records/lookup.h"
#include "folian/records/model.h"

namespace folian::documents {

using json::Value;

// A lone string gives one id; in a list, entries that are not strings are dropped.
std::vector<std::string> idList(const Value& ids) {
  std::vector<std::string> out;
  if (ids.isString()) out.push_back(ids.asString());
  for (const Value& id : ids.items())
    if (id.isString()) out.push_back(id.asString());
  return out;
}

std::optional<OpError> fileIn(OpContext& ctx, const Record& page, const std::string& folder) {
  const std::string& id = page["id"].asString();
  Result<Record> done = Record();
  // A note, meaning a record with a body facet that is not a page type, keeps its folder inside
  // the body object, so the folder is merged there. Any other record gets a top-level folder
  // field.
  if (records::hasFacet(page, "body") && !records::isPageType(page["type"].asString())) {
    done = ctx.patch(id, {{"body", json::withMember(page["body"], "folder", Value(folder))}}, false);
  } else {
    done = ctx.patch(id, {{"folder", Value(folder)}}, false);
  }
  // A failed patch is passed up as the operation's error.
  if (!done) return done.error();
  return std::nullopt;
}

std::optional<OpError> reparent(OpContext& ctx, const Record& folder, const std::string& parent) {
  const std::string& id = folder["id"].asString();
  // The dir is worked out again for the new parent, so it stays unique among the folders that will
  // be its siblings.
  std::string dir = uniqueDir(*ctx.state(), folder["tree"].asString(), parent, folderTitle(folder), id,
                               folder["dir"].asString());
  // An empty parent is stored as null, marking a top-level folder.
  auto done = ctx.patch(id, {{"parent", parent.empty() ? Value() : Value(parent)}, {"dir", Value(dir)}}, false);
  if (!done) return done.error();
  return std::nullopt;
}

std::string displayTitle(const Record& record) {
  std::string title = pageTitle(record);
  // Falls back to the record's generic title when pageTitle gives nothing.
  return title.empty() ? records::titleOf(&record) : title;
}

}  // namespace folian::documents
