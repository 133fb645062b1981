// Generic changes of one property or relation of an item that is a todo, an
// event or a note, carried out by the operations that keep the item's rules.
#include "time/todo_expand.h"

#include "folian/records/indexes.h"
#include "folian/records/model.h"
#include "folian/time/dates.h"

namespace folian::time {
namespace {

using json::Value;

// An empty string counts as no value, just like null.
bool hasValue(const Value& v) { return !v.isNull() && !(v.isString() && v.asString().empty()); }

// Turns an empty string into null, so the target operation clears the field.
Value orNull(const Value& v) { return hasValue(v) ? v : Value(); }

// A list that holds exactly one call.
engine::Expanded one(std::string op, json::Members args) { return {{std::move(op), Value(std::move(args))}}; }

}  // namespace

std::optional<Result<engine::Expanded>> expandItemCall(const records::VaultState& state, const std::string& op,
                                                       const Value& args, const records::Record& item) {
  // Only these three ops are rewritten. Any other op, and any record lacking all four facets, runs
  // as it was called.
  if (op != "prop.set" && op != "link" && op != "unlink") return std::nullopt;
  bool facet = records::hasFacet(item, "task") || records::hasFacet(item, "time") ||
               records::hasFacet(item, "body") || records::hasFacet(item, "reminders");
  if (!facet) return std::nullopt;
  // Copied by value, since it goes into every call built below.
  const Value id = item["id"];
  const Value& time = item["time"];
  const Value& task = item["task"];

  if (op == "prop.set") {
    const std::string& key = args["key"].asString();
    const Value& value = args["value"];
    // A time object from a source other than orvo refuses changes to its title, location, start or
    // end as forbidden. Other keys on it still go through.
    if (time.isObject() && time["source"].asString() != "orvo" &&
        (key == "title" || key == "location" || key == "start" || key == "end"))
      return Result<engine::Expanded>(OpError{ErrorCode::forbidden, "Events are read-only. Edit them in Google Calendar.",
                                              key, std::nullopt});
    // The time of day is the start of a time that is not all-day; the
    // duration the task's, else the time's length in whole minutes.
    std::optional<std::string> timeOfDay;
    // The day comes from the task and is then replaced by the date part of the time's start, when
    // the start has at least ten characters.
    std::optional<std::string> day = task["day"].isString() ? std::optional<std::string>(task["day"].asString())
                                                            : std::nullopt;
    std::optional<double> duration;
    if (task["duration"].isNumber()) duration = task["duration"].asNumber();
    if (time.isObject()) {
      const std::string& start = time["start"].asString();
      if (start.size() >= 10) day = start.substr(0, 10);
      // Example: a start of 2026-03-05T09:00:00 that is not all-day gives the day 2026-03-05 and
      // the time 09:00.
      if (!time["allDay"].asBool() && start.size() >= 16) timeOfDay = start.substr(11, 5);
      auto a = parseStamp(start);
      auto b = parseStamp(time["end"].asString());
      // The time's length is used only when the task has no duration of its own.
      if (!duration && a && b) duration = static_cast<double>((*b - *a) / kMsPerMinute);
    }
    auto plan = [&](const Value& d, const Value& t, std::optional<double> minutes) {
      json::Members m{{"id", id}, {"day", d}, {"time", t}};
      if (minutes) m.emplace_back("duration", *minutes);
      return one("todo.plan", std::move(m));
    };
    Value currentTime = timeOfDay ? Value(*timeOfDay) : Value();
    if (key == "text") return Result<engine::Expanded>(one("todo.edit", {{"id", id}, {"text", value}}));
    if (key == "day") {
      if (!hasValue(value)) return Result<engine::Expanded>(one("todo.unplan", {{"id", id}}));
      return Result<engine::Expanded>(plan(value, currentTime, duration));
    }
    if (key == "time") {
      // A time needs a day to attach to. An empty time re-plans on the same day with no time.
      if (!day) return Result<engine::Expanded>(OpError::invalid("Set a day first", std::string("time")));
      return Result<engine::Expanded>(plan(Value(*day), orNull(value), duration));
    }
    if (key == "duration") {
      // A timed item is re-planned with the new duration, so its end moves. day is set whenever
      // timeOfDay is, because a start of 16 characters also gave the day. In every other case the
      // duration goes to the task.
      if (timeOfDay && hasValue(value) && value.isNumber())
        return Result<engine::Expanded>(plan(Value(*day), currentTime, value.asNumber()));
      return Result<engine::Expanded>(one("task.set", {{"id", id}, {"duration", orNull(value)}}));
    }
    if (key == "deadline" || key == "repeat")
      return Result<engine::Expanded>(one("task.set", {{"id", id}, {key, orNull(value)}}));
    if (key == "context") return Result<engine::Expanded>(one("link.set", {{"id", id}, {"context", orNull(value)}}));
    if (key == "people" || key == "about" || key == "event") {
      // The event key is stored under the about link.
      std::string field = key == "event" ? "about" : key;
      return Result<engine::Expanded>(
          one("link.set", {{"id", id}, {"links", Value::object({{field, orNull(value)}})}}));
    }
    if (key == "notes") {
      bool hasBody = records::hasFacet(item, "body");
      if (hasValue(value)) {
        if (hasBody) return Result<engine::Expanded>(one("body.set", {{"id", id}, {"body", value}}));
        // Without a body facet the item gains one in the folder whose role is inbox, or with a
        // null folder when no folder has that role.
        const records::Record* inbox = records::folderByRole(state, "inbox");
        return Result<engine::Expanded>(one(
            "item.addFacet",
            {{"id", id},
             {"facet", "body"},
             {"value", Value::object({{"folder", inbox ? (*inbox)["id"] : Value()}})},
             {"body", value}}));
      }
      if (hasBody) return Result<engine::Expanded>(one("item.removeFacet", {{"id", id}, {"facet", "body"}}));
      // Clearing notes on an item with no body needs no calls at all.
      return Result<engine::Expanded>(engine::Expanded{});
    }
    // Other keys run as they were called.
    return std::nullopt;
  }

  // link and unlink of a relation.
  bool link = op == "link";
  const std::string& rel = args["rel"].asString();
  const Value& to = args["to"];
  const Value& links = item["links"];
  if (rel == "context")
    return Result<engine::Expanded>(one("link.set", {{"id", id}, {"context", link ? to : Value()}}));
  if (rel == "people") {
    json::Array people;
    // Linking keeps every current person, and unlinking with a target keeps all but that one.
    // Unlinking without a target keeps none, which clears the list.
    if (link || hasValue(to))
      for (const Value& p : links["people"].items())
        if (link || p.asString() != to.asString()) people.push_back(p);
    bool listed = false;
    for (const Value& p : people) listed = listed || p.asString() == to.asString();
    // A person already listed is not added again, so linking the same person twice leaves the list
    // as it is.
    if (link && hasValue(to) && !listed) people.push_back(to);
    return Result<engine::Expanded>(
        one("link.set", {{"id", id}, {"links", Value::object({{"people", Value(std::move(people))}})}}));
  }
  // Linking a different project is refused while the item has a project but no place.
  if (rel == "project" && link && links["project"].isString() && !links["place"].isString() &&
      links["project"].asString() != to.asString())
    return Result<engine::Expanded>(OpError::invalid(
        "A todo has one project, and its context is another one. Change the context instead.", std::string("project")));
  if (rel == "about" || rel == "event" || rel == "project") {
    std::string field = rel == "event" ? "about" : rel;
    return Result<engine::Expanded>(
        one("link.set", {{"id", id}, {"links", Value::object({{field, link ? to : Value()}})}}));
  }
  // Other relations run as they were called.
  return std::nullopt;
}

}  // namespace folian::time
