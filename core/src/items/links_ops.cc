// `link.set`: an item's links (people, project, place, about and a time in
// a recording) and its context, changed under the link rules.
#include <algorithm>

#include "documents/ops_support.h"
#include "engine/ops.h"
#include "folian/records/lookup.h"
#include "folian/records/model.h"
#include "items/links.h"

namespace folian::items {
namespace {

using documents::codeError;
using documents::nothing;
using documents::Out;
using engine::OpContext;
using json::Value;
using records::Record;

// The only member names a links patch may carry; any other name fails the whole patch.
bool isLinkName(std::string_view name) {
  return name == "people" || name == "project" || name == "place" || name == "about" || name == "aboutAt";
}

// A null or an empty array is taken to mean "remove this link".
bool emptyValue(const Value& v) { return v.isNull() || (v.isArray() && v.size() == 0); }

// One identifier resolved to its record's canonical id, checked against the
// type the link requires ("" for any).
Result<Value> resolve(const records::VaultState& state, const std::string& name, const Value& id,
                      std::string_view type) {
  // The stored value is the found record's own "id", whatever form of identifier findRecord
  // accepted.
  const Record* r = id.isString() ? records::findRecord(state, id.asString()) : nullptr;
  if (!r) return OpError::invalid("Linked record not found", name);
  if (!type.empty() && (*r)["type"].asString() != type) return OpError::invalid("That can't be the " + name, name);
  return (*r)["id"];
}

}  // namespace

Result<Value> applyLinkRules(const records::VaultState& state, const Value& current, const Value& patch) {
  // The patch is applied in member order. set removes any member with that key before appending,
  // so a changed link moves to the end.
  json::Members links = current.isObject() ? current.members() : json::Members{};
  auto set = [&](const std::string& key, std::optional<Value> v) {
    links.erase(std::remove_if(links.begin(), links.end(), [&](const auto& m) { return m.first == key; }),
                links.end());
    if (v) links.emplace_back(key, std::move(*v));
  };
  // clearsAbout records that about was cleared, and setsAboutAt that the same patch gave a new
  // aboutAt.
  bool clearsAbout = false, setsAboutAt = false;
  for (const auto& [name, value] : patch.members()) {
    if (!isLinkName(name)) return OpError::invalid(name + " is not a link", name);
    if (emptyValue(value)) {
      set(name, std::nullopt);
      clearsAbout = clearsAbout || name == "about";
      continue;
    }
    if (name == "aboutAt") {
      double n = value.asNumber();
      // aboutAt must be a whole number of zero or more: 12 is kept, while 12.5 and -1 are
      // rejected.
      if (!value.isNumber() || n < 0 || n != static_cast<double>(static_cast<std::int64_t>(n)))
        return OpError::invalid("Bad time in the recording", name);
      setsAboutAt = true;
      set(name, value);
      continue;
    }
    // Every other link rejects a number.
    if (value.isNumber()) return OpError::invalid(name + " is not a time", name);
    // An about of "mail:" plus at least one more character is kept verbatim without a lookup;
    // "mail:" alone is rejected.
    if (name == "about" && value.isString() && value.asString().rfind("mail:", 0) == 0) {
      if (value.asString().size() <= 5) return OpError::invalid("Linked record not found", name);
      set(name, value);
      continue;
    }
    // people must name persons and about may name any type; project and place must name records of
    // their own type.
    std::string_view type = name == "people" ? "person" : name == "about" ? "" : std::string_view(name);
    if (name == "people") {
      json::Array people;
      const json::Array one{value};
      // A single value counts as a one-element list. Entries are compared after resolution, so two
      // identifiers for the same person store one id.
      for (const Value& id : value.isArray() ? value.items() : one) {
        auto r = resolve(state, name, id, type);
        if (!r) return r.error();
        bool listed = std::any_of(people.begin(), people.end(), [&](const Value& p) { return p.sameAs(*r); });
        if (!listed) people.push_back(*r);
      }
      set(name, Value(std::move(people)));
      continue;
    }
    auto r = resolve(state, name, value, type);
    if (!r) return r.error();
    set(name, *r);
  }
  // Clearing about also drops its aboutAt unless this patch sets a new one.
  if (clearsAbout && !setsAboutAt) set("aboutAt", std::nullopt);
  Value out(std::move(links));
  // Any aboutAt in the result, new or kept from current, needs about to name an item record with
  // an audio member.
  if (out.find("aboutAt")) {
    const Value& about = out["about"];
    const Record* recording = about.isString() ? state.getRecord(about.asString()) : nullptr;
    if (!recording || (*recording)["type"].asString() != "item" || !recording->find("audio"))
      return OpError::invalid("A time only goes with a recording", std::string("aboutAt"));
  }
  return out;
}

namespace {

Out linkSet(OpContext& ctx, const Value& args) {
  const std::string& id = args["id"].asString();
  const Record* item = ctx.get(id);
  if (!item) return codeError(ErrorCode::notFound, "Record not found", "id");
  if ((*item)["type"].asString() != "item")
    return OpError::invalid((*item)["title"].asString() + " isn't a todo, event or note", std::string("id"));
  const Value current = (*item)["links"];
  json::Members patch;
  // A context sets the project or place link. Null clears the place if the item had one, otherwise
  // the project. A project clears the place. A place clears the project only when the item had no
  // place before, so moving from a project to a place drops the project.
  if (const Value* context = args.find("context")) {
    bool hadPlace = current["place"].isString();
    if (context->isNull()) {
      patch.emplace_back(hadPlace ? "place" : "project", Value());
    } else {
      const Record* target = context->isString() ? records::findRecord(*ctx.state(), context->asString()) : nullptr;
      if (!target) return OpError::invalid("Linked record not found", std::string("context"));
      const std::string& type = (*target)["type"].asString();
      if (type == "project") {
        patch.emplace_back("project", (*target)["id"]);
        patch.emplace_back("place", Value());
      } else if (type == "place") {
        patch.emplace_back("place", (*target)["id"]);
        if (!hadPlace) patch.emplace_back("project", Value());
      } else {
        return OpError::invalid("A context is a project or a place", std::string("context"));
      }
    }
  }
  // Explicit links come after the context entries, so for the same key they apply later and win.
  if (const Value* links = args.find("links"); links && links->isObject())
    for (const auto& m : links->members()) patch.push_back(m);
  auto next = applyLinkRules(*ctx.state(), current, Value(std::move(patch)));
  if (!next) return next.error();
  // Empty links are stored as removing the facet. A result equal to the current links writes
  // nothing and logs nothing.
  Value stored = next->size() == 0 ? Value() : *next;
  if (stored.sameAs(current)) return nothing();
  auto done = ctx.patch(id, {{"links", stored.isNull() ? std::nullopt : std::optional<Value>(stored)}});
  if (!done) return done.error();
  ctx.log("linked", id, "Changed links");
  return nothing();
}

}  // namespace
}  // namespace folian::items

namespace folian::engine {

void addLinksOps(ExecTable& execs) { execs["link.set"] = items::linkSet; }

}  // namespace folian::engine
