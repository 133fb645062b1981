/*
 * Exercises the lookup, title, index, route and deletion helpers against small states built from
 * fixture records. Each test builds a state with stateOf from rec entries. A rec entry gives an
 * id, a type, extra JSON members and optionally a created time. Results are checked directly.
 * FollowsAliasesThroughChanges also derives states with applyChanges to check that aliases follow
 * edits. The table-driven tests stream the key or the record's JSON, so a failing case names
 * itself.
 */
#include "folian/records/lookup.h"

#include <gtest/gtest.h>

#include "folian/records/indexes.h"
#include "folian/records/model.h"
#include "records/test_fixtures.h"

namespace folian::records {
namespace {

using testing::rec;
using testing::stateOf;

TEST(FindRecord, RealIdentifiersWinOverAliases) {
  // topic:old is listed by two records, and topic:b is both a real id and an alias of topic:a.
  StatePtr s = stateOf({
      rec("topic:a", "topic", R"("ids":["topic:old","topic:b"])"),
      rec("topic:b", "topic"),
      rec("topic:c", "topic", R"("ids":["topic:old"])"),
  });
  // The real record wins over topic:a's alias.
  EXPECT_EQ((*findRecord(*s, "topic:b"))["id"].asString(), "topic:b");
  EXPECT_EQ((*findRecord(*s, "topic:old"))["id"].asString(), "topic:c");  // the later lister
  EXPECT_EQ(findRecord(*s, "topic:none"), nullptr);
  EXPECT_EQ(findRecord(*s, ""), nullptr);
  // getRecord sees only real identifiers; aliases are resolved by findRecord alone.
  EXPECT_EQ(s->getRecord("topic:old"), nullptr);
}

// Aliases that changes add, replace or remove are found exactly as in a
// state built from scratch.
TEST(FindRecord, FollowsAliasesThroughChanges) {
  StatePtr s = stateOf({rec("topic:a", "topic")});
  EXPECT_EQ(findRecord(*s, "topic:old"), nullptr);
  Record listed = rec("topic:a", "topic", R"("ids":["topic:old"])");
  // Each Change names a record and carries its previous and new content. Here an alias is added to
  // an existing record.
  StatePtr added = applyChanges(s, {Change{Change::Kind::rec, "topic:a", *s->getRecord("topic:a"), listed}});
  ASSERT_NE(findRecord(*added, "topic:old"), nullptr);
  EXPECT_EQ((*findRecord(*added, "topic:old"))["id"].asString(), "topic:a");
  // Adding an unrelated record must not lose the alias.
  StatePtr kept = applyChanges(added, {Change{Change::Kind::rec, "topic:b", Record(), rec("topic:b", "topic")}});
  EXPECT_NE(findRecord(*kept, "topic:old"), nullptr);
  // Replacing the record with a version without ids removes the alias. Deleting it, with an empty
  // new Record, removes it too.
  StatePtr dropped = applyChanges(kept, {Change{Change::Kind::rec, "topic:a", listed, rec("topic:a", "topic")}});
  EXPECT_EQ(findRecord(*dropped, "topic:old"), nullptr);
  StatePtr deleted = applyChanges(added, {Change{Change::Kind::rec, "topic:a", listed, Record()}});
  EXPECT_EQ(findRecord(*deleted, "topic:old"), nullptr);
}

TEST(ResolveRef, EarliestCreatedWinsExceptForInvoices) {
  // "Bees" and "bées" are expected to meet under normalizeText, and the earlier created topic
  // takes the key. Both invoices share 5/2026, and the later one takes that key.
  StatePtr s = stateOf({
      rec("topic:late", "topic", R"("title":"Bees")", "2026-05-01T00:00:00"),
      rec("topic:early", "topic", R"("title":"bées")", "2026-01-01T00:00:00"),
      rec("topic:renamed", "topic", R"("title":"Hives","aliases":["Old Hives"])", "2026-02-01T00:00:00"),
      rec("person:ana", "person", R"("handle":"Ana")"),
      rec("place:home", "place", R"("tag":"home")"),
      rec("item:n", "item", R"("title":"Record title","body":{"folder":"folder:x","title":"Note Title"})"),
      rec("invoice:1", "invoice", R"("number":5,"year":2026)", "2026-01-01T00:00:00"),
      rec("invoice:2", "invoice", R"("number":5,"year":2026)", "2026-03-01T00:00:00"),
  });
  struct Case {
    const char* key;
    const char* id;  // "" for none
  };
  // "page:record title" finds nothing because item:n's body title replaces its record title.
  // "mail:x" has an unknown prefix, and "nokey" has no colon.
  const Case cases[] = {
      {"page:bees", "topic:early"},
      {"page:old hives", "topic:renamed"},
      {"page:note title", "item:n"},
      {"page:record title", ""},
      {"person:ana", "person:ana"},
      {"tag:home", "place:home"},
      {"invoice:5/2026", "invoice:2"},
      {"invoice:6/2026", ""},
      {"mail:x", ""},
      {"nokey", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(resolveRef(*s, c.key).value_or(""), c.id) << c.key;
}

TEST(UniqueSlug, PeopleAndOrganizationsShareOneSpace) {
  StatePtr s = stateOf({
      rec("person:ana", "person", R"("slug":"ana")"),
      rec("place:ana", "place"),
      rec("item:n", "item", R"("title":"x","body":{"folder":"folder:f","slug":"plan"})"),
      rec("item:m", "item", R"("title":"y")"),
  });
  // An org collides with the person slug "ana" because both live in the "people" space.
  EXPECT_EQ(uniqueSlug(*s, "org", "ana"), "ana-2");
  // Passing the person's own id as except lets it keep "ana".
  EXPECT_EQ(uniqueSlug(*s, "person", "ana", "person:ana"), "ana");
  // A project is its own slug space, so the person's slug does not block it.
  EXPECT_EQ(uniqueSlug(*s, "project", "ana"), "ana");
  // The body slug of item:n counts as taken in the item space.
  EXPECT_EQ(uniqueSlug(*s, "item", "plan"), "plan-2");
  EXPECT_EQ(uniqueSlug(*s, "topic", ""), "untitled");
  // uniqueNoteSlug sees the body slug "plan" of item:n.
  EXPECT_EQ(uniqueNoteSlug(*s, "plan"), "plan-2");
  EXPECT_EQ(uniqueNoteSlug(*s, "m"), "m");  // item:m has no note body
}

TEST(UniqueHandle, IgnoresCaseAndTheRecordItself) {
  StatePtr s = stateOf({
      rec("person:a", "person", R"("handle":"Ana")"),
      rec("org:b", "org", R"("handle":"ana-2")"),
      rec("project:p", "project", R"("tag":"ana")"),
  });
  // "Ana" lowercases to "ana", and the org holds "ana-2", so the first free name is "ana-3".
  EXPECT_EQ(uniqueHandle(*s, "handle", "ana"), "ana-3");
  // Excluding person:a frees "ana"; org:b holds only "ana-2".
  EXPECT_EQ(uniqueHandle(*s, "handle", "ana", "person:a"), "ana");
  // Tags are checked only among projects and places, where "ana" is taken once.
  EXPECT_EQ(uniqueHandle(*s, "tag", "ana"), "ana-2");
  EXPECT_EQ(uniqueHandle(*s, "tag", ""), "x");
}

TEST(Titles, FallBackByType) {
  // A null title is not a non-empty string, so the type fallbacks apply.
  json::Value proposal = rec("proposal:p", "proposal", R"("title":null,"summary":"Add Ana")");
  json::Value settings = rec("settings:main", "settings", R"("title":null)");
  json::Value oldTodo = rec("todo:t", "todo", R"("text":"Call")");
  json::Value bare = rec("folder:f", "folder", R"("title":"")");
  EXPECT_EQ(titleOf(nullptr), "Deleted");
  EXPECT_EQ(titleOf(&proposal), "Add Ana");
  EXPECT_EQ(titleOf(&settings), "Settings");
  EXPECT_EQ(titleOf(&oldTodo), "Call");
  // An empty title on a folder falls back to the record's slug.
  EXPECT_EQ(titleOf(&bare), "f");
  EXPECT_EQ(noteTitle(rec("item:n", "item", R"("title":"T","body":{"title":"Own"})")), "Own");
  // An empty body object has no title, so the record title is used.
  EXPECT_EQ(noteTitle(rec("item:n", "item", R"("title":"T","body":{})")), "T");
}

TEST(Indexes, FoldersChildrenAndPaths) {
  StatePtr s = stateOf({
      rec("folder:top", "folder", R"("title":"Top","parent":null)"),
      rec("folder:sub", "folder", R"("title":"","dir":"sub","parent":"folder:top")"),
      rec("topic:t", "topic", R"("folder":"folder:top")"),
      rec("item:n", "item", R"("title":"n","body":{"folder":"folder:top"})"),
      rec("item:todo", "item", R"("title":"t","task":{"status":"todo","done":null}, "folder":"folder:top")"),
      rec("folder:loop1", "folder", R"("title":"L1","parent":"folder:loop2")"),
      rec("folder:loop2", "folder", R"("title":"L2","parent":"folder:loop1")"),
  });
  std::vector<std::string> kids;
  for (const Record& r : childrenOf(*s, "folder:top")) kids.push_back(r["id"].asString());
  EXPECT_EQ(kids, (std::vector<std::string>{"folder:sub", "topic:t", "item:n"}));
  // folder:sub has an empty title, and the label is expected to use its dir "sub" after the
  // parent's title.
  EXPECT_EQ(folderPathLabel(*s, "folder:sub"), "Top / sub");
  // The parent cycle is expected to stop after the two folders instead of repeating.
  EXPECT_EQ(folderPath(*s, "folder:loop1").size(), 2u);
  EXPECT_EQ(recordsWithFacet(*s, "task").size(), 1u);
  // kindOf prefers the body facet, then task, then time.
  EXPECT_EQ(kindOf(*s->getRecord("item:n")), "note");
  EXPECT_EQ(kindOf(*s->getRecord("item:todo")), "todo");
  EXPECT_EQ(kindOf(*s->getRecord("topic:t")), "topic");
}

TEST(Indexes, InboundListsEachLinkOncePerRecordAndRelation) {
  StatePtr s = stateOf({
      rec("person:ana", "person", R"("handle":"ana","ids":["person:old"])"),
      rec("item:a", "item", R"("title":"x","task":{"status":"todo","done":null},"links":{"people":["person:ana","person:old"],"about":"person:ana"})"),
      rec("bill:b", "bill", R"("shares":[{"person":"person:ana"},{"person":"person:gone"}])"),
  });
  const auto& index = inboundIndex(*s);
  ASSERT_TRUE(index.count("person:ana"));
  std::vector<std::string> rels;
  for (const Inbound& in : index.at("person:ana")) rels.push_back(in.from + " " + in.rel);
  // The person:old alias also points at person:ana, yet item.people appears once. item.about
  // counts as a separate relation from the same record.
  EXPECT_EQ(rels, (std::vector<std::string>{"item:a item.people", "item:a item.about", "bill:b bill.shares.person"}));
  EXPECT_TRUE(index.count("person:gone"));  // kept as written
}

TEST(Routes, EveryKindOfRecord) {
  StatePtr s = stateOf({});
  struct Case {
    json::Value record;
    const char* route;
  };
  const Case cases[] = {
      {rec("item:n", "item", R"("title":"x","body":{"folder":"f","slug":"my-note"})"), "#/notes/my-note"},
      {rec("todo:1", "item", R"("title":"x","task":{"status":"todo","done":null})"), "#/todos/1"},
      {rec("event:e", "item", R"("title":"x","time":{"start":"2026-03-01T10:00","end":"2026-03-01T11:00","allDay":false,"source":"orvo"})"), "#/calendar/day/2026-03-01?sheet=event/e"},
      {rec("item:r", "item", R"("title":"x")"), "#/inbox"},
      {rec("folder:wiki-people", "folder", R"("tree":"wiki")"), "#/wiki/f/wiki-people"},
      {rec("proposal:p", "proposal"), "#/inbox?sheet=approve/p"},
      {rec("settings:main", "settings"), "#/settings"},
      {rec("person:ana", "person"), "#/people/ana"},
      {rec("project:x", "project"), "#/projects/x"},
      {rec("place:x", "place"), "#/places/x"},
      {rec("topic:x", "topic"), "#/wiki/x"},
      {rec("invoice:x", "invoice"), "#/inbox"},
  };
  // Records with no page of their own route to the inbox, and so does a null record.
  for (const Case& c : cases) EXPECT_EQ(routeOf(&c.record, *s), c.route) << json::write(c.record);
  EXPECT_EQ(routeOf(nullptr, *s), "#/inbox");
}

TEST(Deletable, RefusalsAndTheirMessages) {
  StatePtr s = stateOf({rec("place:home", "place", R"("title":"Home")")});
  struct Case {
    json::Value record;
    const char* reason;  // "" when deletable
  };
  const Case cases[] = {
      {rec("event:g", "item", R"("title":"x","time":{"start":"2026-03-01","end":"2026-03-01","allDay":true,"source":"google"})"), "Events from Google Calendar are changed there."},
      {rec("event:g", "item", R"("title":"x","task":{"status":"todo","done":null},"time":{"start":"2026-03-01","end":"2026-03-01","allDay":true,"source":"ical"})"), "Events from Google Calendar are changed there. Remove the todo or the note on its own."},
      {rec("event:o", "item", R"("title":"x","time":{"start":"2026-03-01","end":"2026-03-01","allDay":true,"source":"orvo"})"), ""},
      {rec("folder:d", "folder", R"("locked":true,"role":"daily")"), "Daily notes live here."},
      {rec("folder:l", "folder", R"("locked":true)"), "This folder is locked."},
      {rec("folder:b", "folder", R"("locked":false,"bind":"place:home")"), "Belongs to Home. Delete the place instead."},
      {rec("folder:b", "folder", R"("locked":false,"bind":"place:gone")"), ""},
      {rec("settings:main", "settings"), "Settings can't be deleted."},
      {rec("person:me", "person", R"("isYou":true)"), "This is you. It can't be deleted."},
      {rec("event:old", "event", R"("source":"google")"), "Events from Google Calendar are changed there."},
  };
  // Each expected text is the whole refusal; a deletable record expects an empty reason.
  for (const Case& c : cases)
    EXPECT_EQ(deletableReason(c.record, *s).value_or(""), c.reason) << json::write(c.record);
}

}  // namespace
}  // namespace folian::records
