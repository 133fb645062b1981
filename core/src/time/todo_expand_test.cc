/*
 * Checks, through the engine's call expansion, how generic property and relation changes are
 * rewritten, using one table of cases over one shared state. The state holds an inbox folder,
 * items with different mixes of facets, and a project that is not an item. Each case gives an op,
 * its arguments and the expected outcome as JSON. That outcome is either the list of calls to run,
 * each a pair of op and arguments, or an error object. The loop writes each result in the same
 * JSON form and compares the two deeply.
 */
#include <gtest/gtest.h>

#include "folian/engine/engine.h"
#include "records/test_fixtures.h"

namespace folian::engine {
namespace {

using records::testing::parseOrDie;
using records::testing::rec;
using records::testing::stateOf;

// A generic change of one property or relation of an item that is a todo,
// an event or a note becomes the operation that keeps the item's rules; on
// any other record it runs as it is.
TEST(ExpandCall, RewritesPropertyAndRelationChangesOfItems) {
  // item:timed has a task duration, an orvo time that is not all-day, two people and a project
  // without a place. item:day has only a task day, and item:open has a project and a place but no
  // day. item:sync has a time from another source, item:note has only a body, and project:roof has
  // none of the item facets, so it runs as called.
  auto state = stateOf({
      rec("folder:inbox", "folder", R"("title":"Vault","tree":"notes","parent":null,"dir":"inbox","locked":true,"role":"inbox")"),
      rec("item:timed", "item", R"("title":"Call","task":{"status":"todo","done":null,"duration":45},
          "time":{"start":"2026-03-05T09:00:00","end":"2026-03-05T09:45:00","allDay":false,"source":"orvo"},
          "links":{"people":["person:ana","person:bo"],"project":"project:roof"})"),
      rec("item:day", "item", R"("title":"Plan","task":{"status":"todo","done":null,"day":"2026-03-06"})"),
      rec("item:open", "item", R"("title":"Someday","task":{"status":"todo","done":null},
          "links":{"place":"place:home","project":"project:roof"})"),
      rec("item:sync", "item", R"("title":"Sync","time":{"start":"2026-03-06T11:00:00","end":"2026-03-06T12:00:00",
          "allDay":false,"source":"google","calendar":"Work"})"),
      rec("item:note", "item", R"("title":"Minutes","body":{"folder":"folder:inbox"})"),
      rec("project:roof", "project", R"("title":"Roof","folder":"folder:x","tag":"roof")"),
  });
  // Among the cases: linking a person already listed leaves the list as it is, and unlinking
  // people without a target empties the list. Clearing notes on an item without a body gives no
  // calls. The project refusal on item:timed is set against the same change allowed on item:open,
  // which has a place.
  struct Case {
    // The op name handed to the expansion.
    const char* op;
    // JSON text of the call's arguments, parsed with parseOrDie.
    const char* args;
    const char* want;  // the calls, or {"error":…}
  } cases[] = {
      {"prop.set", R"({"id":"item:timed","key":"text","value":"Call Ana"})",
       R"([["todo.edit",{"id":"item:timed","text":"Call Ana"}]])"},
      {"prop.set", R"({"id":"item:timed","key":"day","value":"2026-03-07"})",
       R"([["todo.plan",{"id":"item:timed","day":"2026-03-07","time":"09:00","duration":45}]])"},
      {"prop.set", R"({"id":"item:timed","key":"day","value":""})", R"([["todo.unplan",{"id":"item:timed"}]])"},
      {"prop.set", R"({"id":"item:day","key":"time","value":"10:00"})",
       R"([["todo.plan",{"id":"item:day","day":"2026-03-06","time":"10:00"}]])"},
      {"prop.set", R"({"id":"item:open","key":"time","value":"10:00"})",
       R"({"error":{"code":"invalid","message":"Set a day first","field":"time"}})"},
      {"prop.set", R"({"id":"item:timed","key":"duration","value":90})",
       R"([["todo.plan",{"id":"item:timed","day":"2026-03-05","time":"09:00","duration":90}]])"},
      {"prop.set", R"({"id":"item:day","key":"duration","value":20})",
       R"([["task.set",{"id":"item:day","duration":20}]])"},
      {"prop.set", R"({"id":"item:day","key":"repeat","value":""})", R"([["task.set",{"id":"item:day","repeat":null}]])"},
      {"prop.set", R"({"id":"item:day","key":"context","value":"place:home"})",
       R"([["link.set",{"id":"item:day","context":"place:home"}]])"},
      {"prop.set", R"({"id":"item:day","key":"event","value":"item:sync"})",
       R"([["link.set",{"id":"item:day","links":{"about":"item:sync"}}]])"},
      {"prop.set", R"({"id":"item:day","key":"notes","value":"Bring the list"})",
       R"([["item.addFacet",{"id":"item:day","facet":"body","value":{"folder":"folder:inbox"},"body":"Bring the list"}]])"},
      {"prop.set", R"({"id":"item:note","key":"notes","value":"New text"})",
       R"([["body.set",{"id":"item:note","body":"New text"}]])"},
      {"prop.set", R"({"id":"item:note","key":"notes","value":""})",
       R"([["item.removeFacet",{"id":"item:note","facet":"body"}]])"},
      {"prop.set", R"({"id":"item:day","key":"notes","value":""})", R"([])"},
      {"prop.set", R"({"id":"item:sync","key":"title","value":"Sync 2"})",
       R"({"error":{"code":"forbidden","message":"Events are read-only. Edit them in Google Calendar.","field":"title"}})"},
      {"prop.set", R"({"id":"item:day","key":"color","value":"teal"})",
       R"([["prop.set",{"id":"item:day","key":"color","value":"teal"}]])"},
      {"prop.set", R"({"id":"project:roof","key":"day","value":"2026-03-07"})",
       R"([["prop.set",{"id":"project:roof","key":"day","value":"2026-03-07"}]])"},
      {"link", R"({"id":"item:timed","rel":"people","to":"person:cy"})",
       R"([["link.set",{"id":"item:timed","links":{"people":["person:ana","person:bo","person:cy"]}}]])"},
      {"link", R"({"id":"item:timed","rel":"people","to":"person:ana"})",
       R"([["link.set",{"id":"item:timed","links":{"people":["person:ana","person:bo"]}}]])"},
      {"unlink", R"({"id":"item:timed","rel":"people","to":"person:ana"})",
       R"([["link.set",{"id":"item:timed","links":{"people":["person:bo"]}}]])"},
      {"unlink", R"({"id":"item:timed","rel":"people"})",
       R"([["link.set",{"id":"item:timed","links":{"people":[]}}]])"},
      {"link", R"({"id":"item:timed","rel":"project","to":"project:garden"})",
       R"({"error":{"code":"invalid","message":"A todo has one project, and its context is another one. Change the context instead.","field":"project"}})"},
      {"link", R"({"id":"item:open","rel":"project","to":"project:garden"})",
       R"([["link.set",{"id":"item:open","links":{"project":"project:garden"}}]])"},
      {"unlink", R"({"id":"item:day","rel":"context","to":"place:home"})",
       R"([["link.set",{"id":"item:day","context":null}]])"},
      {"link", R"({"id":"item:day","rel":"event","to":"item:sync"})",
       R"([["link.set",{"id":"item:day","links":{"about":"item:sync"}}]])"},
  };
  for (const Case& c : cases) {
    // For a call that is not rewritten, the expected value is the call itself, so an ok result is
    // read as the list of calls to run.
    auto got = expandCall(*state, c.op, parseOrDie(c.args));
    json::Value actual;
    if (got.ok()) {
      json::Array calls;
      // Each call becomes a two-element array of op and arguments, matching the form of the want
      // text.
      for (const auto& [op, args] : *got) calls.push_back(json::Value::array({op, args}));
      actual = json::Value(std::move(calls));
    } else {
      // The error code is written by its name, and field is added only when present, as in the
      // expected errors.
      json::Members e{{"code", std::string(errorCodeName(got.error().code))}, {"message", got.error().message}};
      if (got.error().field) e.emplace_back("field", *got.error().field);
      actual = json::Value::object({{"error", json::Value(std::move(e))}});
    }
    // On a mismatch the message shows the case and both values written as JSON.
    EXPECT_TRUE(json::deepEqual(actual, parseOrDie(c.want)))
        << c.op << " " << c.args << "\n  want: " << c.want << "\n  got:  " << json::write(actual);
  }
}

}  // namespace
}  // namespace folian::engine
