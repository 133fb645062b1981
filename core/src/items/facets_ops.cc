// Adding and removing one facet of an item (a task, a time, a note, links,
// reminders), so that a todo can grow a note and a note can lose it.
#include "documents/ops_support.h"
#include "engine/ops.h"
#include "folian/records/model.h"
#include "items/links.h"

namespace folian::items {
namespace {

using documents::codeError;
using documents::inLog;
using documents::nothing;
using documents::Out;
using documents::toastOut;
using engine::OpContext;
using json::Value;
using records::Record;

// Unlike the undo merge's key list, this one includes reminders.
bool isFacet(std::string_view f) {
  return f == "task" || f == "time" || f == "body" || f == "links" || f == "reminders";
}

// A time counts as from outside only when it has a string source other than "orvo"; a time with no
// source is editable here.
bool outsideTime(const Record& item) {
  const Value& time = item["time"];
  return time.isObject() && time["source"].isString() && time["source"].asString() != "orvo";
}

// The id must be a string naming a record of type "item". A copy is returned, so later patches
// don't touch it.
Result<Record> findItem(OpContext& ctx, const Value& args) {
  const Record* item = args["id"].isString() ? ctx.get(args["id"].asString()) : nullptr;
  if (!item) return codeError(ErrorCode::notFound, "Record not found", "id");
  if ((*item)["type"].asString() != "item")
    return OpError::invalid((*item)["title"].asString() + " isn't a todo, event or note", std::string("id"));
  return *item;
}

Out addFacet(OpContext& ctx, const Value& args) {
  auto item = findItem(ctx, args);
  if (!item) return item.error();
  const std::string& id = (*item)["id"].asString();
  const std::string& facet = args["facet"].asString();
  // The checks run in order: the item, the facet name, outside-owned times, then an existing
  // facet.
  if (!isFacet(facet)) return OpError::invalid(facet + " is not a facet", std::string("facet"));
  if (facet == "time" && outsideTime(*item))
    return OpError{ErrorCode::forbidden, "Events are read-only. Edit them in Google Calendar.", std::string("facet"),
                   std::nullopt};
  if (records::hasFacet(*item, facet)) return OpError::invalid("It already has a " + facet, std::string("facet"));
  Value value = args["value"];
  if (facet == "links") {
    // New links go through the link rules against no current links. When they come out empty,
    // nothing is written.
    auto links = applyLinkRules(*ctx.state(), Value(), value.isObject() ? value : Value(json::Members{}));
    if (!links) return links.error();
    value = *links;
    if (value.size() == 0) return nothing();
  }
  // Any facet but reminders is stored as an object, and a missing or non-object value becomes {}.
  // Reminders keep the value as given.
  if (!value.isObject() && facet != "reminders") value = Value(json::Members{});
  auto done = ctx.patch(id, {{facet, value}});
  if (!done) return done.error();
  // The body facet also seeds the note text, from args.body or as empty, unless a body already
  // exists.
  if (facet == "body" && !ctx.body(id)) {
    const Value& text = args["body"];
    ctx.setBody(id, text.isString() ? text.asString() : std::string());
  }
  ctx.log("edited", id,
          facet == "body" ? "Added a note" : facet == "task" ? "Added to Todos" : "Added " + facet);
  return nothing();
}

Out removeFacet(OpContext& ctx, const Value& args) {
  auto item = findItem(ctx, args);
  if (!item) return item.error();
  const std::string& id = (*item)["id"].asString();
  const std::string& facet = args["facet"].asString();
  // A facet the item lacks, including an unknown name, is a no-op rather than an error.
  if (!records::hasFacet(*item, facet)) return nothing();
  if (facet == "time" && outsideTime(*item))
    return OpError{ErrorCode::forbidden, "Events from Google Calendar are changed there.", std::string("facet"),
                   std::nullopt};
  // Links don't count here. An item left with only links once this facet goes is deleted along
  // with its links.
  bool left = false;
  for (std::string_view f : {"body", "task", "time", "reminders"})
    left = left || (f != facet && records::hasFacet(*item, f));
  const std::string& title = (*item)["title"].asString();
  if (!left) {
    auto removed = ctx.remove(id);
    if (!removed) return removed.error();
    ctx.log("deleted", id, "Deleted " + inLog(title));
    return toastOut("Deleted " + documents::inToast(title));
  }
  auto done = ctx.patch(id, {{facet, std::nullopt}});
  if (!done) return done.error();
  // Removing the body facet also drops the note text.
  if (facet == "body") ctx.setBody(id, std::nullopt);
  ctx.log("edited", id, facet == "body" ? "Removed the note " + inLog(title) : "Removed " + facet);
  return nothing();
}

}  // namespace
}  // namespace folian::items

namespace folian::engine {

void addFacetsOps(ExecTable& execs) {
  execs["item.addFacet"] = items::addFacet;
  execs["item.removeFacet"] = items::removeFacet;
}

}  // namespace folian::engine
