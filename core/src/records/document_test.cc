/*
 * Tests for the records document layer. They cover whole-document validation and its first-failure
 * message, seeding a new vault, writing a loaded document back byte for byte with an exact size
 * count, root folder normalization, converting the older flat version-1 form, dropping malformed
 * preferences, and the Ljubljana local-time stamp. Inputs are written as JSON text and parsed with
 * parseOrDie, so each case shows its document literally. Loading yields a state plus the remaining
 * top-level members (`rest`), and writing takes both back, so a load followed by a write should
 * reproduce the input.
 */
#include "folian/records/document.h"

#include <gtest/gtest.h>

#include "folian/records/lookup.h"
#include "records/test_fixtures.h"

namespace folian::records {
namespace {

using testing::parseOrDie;
using testing::rec;

// A valid document around the given records and bodies (texts of JSON).
json::Value docWith(const std::string& recs, const std::string& bodies = "[]",
                    const std::string& extra = "") {
  // The meta member is fixed at schemaVersion 4 with rev 5. `extra` is pasted straight after the
  // empty prefs object and before the closing brace, so any extra member text must start with its
  // own comma.
  return parseOrDie(R"({"version":2,"recs":)" + recs + R"(,"bodies":)" + bodies +
                    R"(,"activity":[],"meta":{"schemaVersion":4,"seedVersion":0,"rev":5,"origin":"baseline","writes":0},"prefs":{})" +
                    extra + "}");
}

// The dir is the id minus its first seven characters, which is the length of "folder:", so
// folderText("folder:f") gets dir "f". Ids passed here are expected to carry that prefix. `more`
// is raw member text and is joined with a comma only when it is non-empty.
std::string folderText(const std::string& id, const std::string& more = "") {
  return json::write(rec(id, "folder",
                         R"("title":"F","tree":"notes","parent":null,"dir":")" + id.substr(7) +
                             R"(","locked":false)" + (more.empty() ? "" : "," + more)));
}

// An empty result means the document was accepted, so a case whose expected message is "" asserts
// validity rather than a blank error text.
std::string message(const json::Value& doc) {
  auto e = validateDocument(doc);
  return e ? e->message : "";
}

TEST(ValidateDocument, RefusesWithTheFirstFailure) {
  std::string f = folderText("folder:f");
  std::string many = "[";
  // Builds 20001 minimal mark records with distinct ids "x:0", "x:1" and so on, each with a slug.
  // The case expects this to fail with the document-level message rather than a record message.
  for (int i = 0; i < 20001; ++i) many += (i ? "," : "") + std::string(R"({"id":"x:)") + std::to_string(i) + R"(","type":"mark","slug":"s"})";
  many += "]";
  std::string item =
      json::write(rec("item:a", "item", R"("title":"Todo","task":{"status":"todo","done":null})"));
  struct Case {
    const char* name;
    json::Value doc;
    std::string message;
  };
  // Each case expects exactly one message: the first failure found, or "" when the document
  // passes. A body of 500000 characters passes and one of 500001 fails, so that bound is
  // inclusive. Several field problems of one record are joined into one message, separated by
  // semicolons. A yearless birthday on the 29th of February passes, while the 30th is refused with
  // the format hint.
  const Case cases[] = {
      {"a valid document", docWith("[" + f + "," + item + "]", R"([["item:a","text"]])"), ""},
      {"wrong version", parseOrDie(R"({"version":3,"recs":[],"bodies":[],"activity":[],"meta":{"schemaVersion":4},"prefs":{}})"), "Invalid Orvo vault"},
      {"old schema", parseOrDie(R"({"version":2,"recs":[],"bodies":[],"activity":[],"meta":{"schemaVersion":3},"prefs":{}})"), "Invalid Orvo vault"},
      {"prefs not a structure", parseOrDie(R"({"version":2,"recs":[],"bodies":[],"activity":[],"meta":{"schemaVersion":4},"prefs":[]})"), "Invalid Orvo vault"},
      {"20001 records", docWith(many), "Invalid Orvo vault"},
      {"duplicate identifier", docWith("[" + f + "," + f + "]"), "Invalid record"},
      {"record without a slug", docWith(R"([{"id":"mark:a","type":"mark"}])"), "Invalid record"},
      {"folder order with a repeat", docWith("[" + folderText("folder:f", R"("quarnOrder":["item:a","item:a"])") + "]"), "Invalid folder order"},
      {"a body for an unknown record", docWith("[" + f + "]", R"([["item:zz","x"]])"), "Invalid body"},
      {"a body of 500001 characters", docWith("[" + item + "]", R"([["item:a",")" + std::string(500001, 'x') + R"("]])"), "Invalid body"},
      {"a body of 500000 characters", docWith("[" + item + "]", R"([["item:a",")" + std::string(500000, 'x') + R"("]])"), ""},
      {"an unknown type", docWith(R"([{"id":"gizmo:a","type":"gizmo","slug":"a"}])"), "Invalid record: unknown type gizmo"},
      {"up to three problems", docWith("[" + json::write(rec("item:b", "item", R"("task":{"status":"late","done":null},"links":{"people":["person:a","person:a"]},"time":{"start":"soon","end":"2026-01-01","allDay":false,"source":"orvo"})")) + "]"),
       "Invalid record: title: is required; task.status: must be one of todo, doing, waiting, done; time.start: must be a date or a date and time"},
      {"done without the done status", docWith("[" + json::write(rec("item:b", "item", R"("title":"x","task":{"status":"todo","done":"2026-01-02"})")) + "]"),
       "Invalid record: task.done: must be set exactly when the status is done"},
      {"two preferred contacts", docWith("[" + json::write(rec("person:p", "person", R"("folder":"folder:f","handle":"p","emails":[{"value":"a@x","pref":true},{"value":"b@x","pref":true}])")) + "]"),
       "Invalid record: emails: only one entry can be primary"},
      {"a yearless birthday that is no date", docWith("[" + json::write(rec("person:p", "person", R"("folder":"folder:f","handle":"p","birthday":"--02-30")")) + "]"),
       "Invalid record: birthday: isn't a date (write 2026-03-14, or --03-14 without the year)"},
      {"a leap-day birthday without a year", docWith("[" + json::write(rec("person:p", "person", R"("folder":"folder:f","handle":"p","birthday":"--02-29")")) + "]"), ""},
      {"too many properties", docWith("[" + json::write(rec("item:n", "item", R"("title":"n","body":{"folder":"folder:f","properties":[)" + [] {
           // Builds 101 checkbox properties with distinct ids and names, one more than the 100 the
           // expected message allows.
           std::string s;
           for (int i = 0; i < 101; ++i) s += (i ? "," : "") + std::string(R"({"id":"p)") + std::to_string(i) + R"(","name":"n)" + std::to_string(i) + R"(","type":"checkbox","value":true})";
           return s;
         }() + "]}")) + "]"),
       "A note can have up to 100 properties"},
      {"property names that fold alike", docWith("[" + json::write(rec("item:n", "item", R"("title":"n","body":{"folder":"folder:f","properties":[{"id":"a","name":"Due","type":"text","value":""},{"id":"b","name":" due ","type":"text","value":""}]})")) + "]"),
       "Give each property a unique name, up to 80 characters"},
      // The record checks run in one pass but answer as if each ran over every record in turn.
      {"a field problem before a bad folder order", docWith("[" + json::write(rec("item:b", "item", R"("task":{"status":"todo","done":null})")) + "," + folderText("folder:f", R"("quarnOrder":"x")") + "]"),
       "Invalid folder order"},
      {"a bad folder order before a duplicate identifier", docWith("[" + folderText("folder:f", R"("quarnOrder":[1])") + "," + item + "," + item + "]"),
       "Invalid record"},
      {"a field problem before a bad property", docWith("[" + json::write(rec("item:b", "item", R"("task":{"status":"todo","done":null})")) + "," + json::write(rec("item:n", "item", R"("title":"n","body":{"folder":"folder:f","properties":5})")) + "]"),
       "Enter a valid property value"},
      {"two field problems: the first record's", docWith("[" + json::write(rec("item:b", "item", R"("task":{"status":"todo","done":null})")) + "," + json::write(rec("item:c", "item", R"("title":"")")) + "]"),
       "Invalid record: title: is required"},
      {"a property date that is no day", docWith("[" + json::write(rec("item:n", "item", R"("title":"n","body":{"folder":"folder:f","properties":[{"id":"a","name":"When","type":"date","value":"2026-02-30"}]})")) + "]"),
       "Enter a valid property value"},
  };
  // The case name is streamed into each expectation, so a failure names its case, and the loop
  // keeps running after a mismatch.
  for (const Case& c : cases) EXPECT_EQ(message(c.doc), c.message) << c.name;
}

TEST(NewVault, IsValidAndHasOneTopNotesFolderNamedVault) {
  // newVaultDocument must validate on its own, before any load.
  json::Value doc = newVaultDocument();
  EXPECT_EQ(message(doc), "");
  auto loaded = loadDocument(doc);
  ASSERT_TRUE(loaded.ok());
  const VaultState& s = *loaded->state;
  // The top notes folder of a new vault is titled "Vault", and no daily folder is seeded, while
  // the wiki tree keeps its topics folder.
  EXPECT_EQ((*s.getRecord("folder:notes-inbox"))["title"].asString(), "Vault");
  EXPECT_EQ(s.getRecord("folder:notes-daily"), nullptr);
  EXPECT_NE(s.getRecord("folder:wiki-topics"), nullptr);
  EXPECT_TRUE((*s.getRecord("person:me"))["isYou"].asBool());
  EXPECT_EQ((*s.getRecord("settings:main"))["ddv"]["threshold"].asNumber(), 6000000);
  // Loading the written document again changes nothing.
  std::string written = writeDocument(s, loaded->rest);
  // The written text is parsed again, so the second load goes through the same path a stored file
  // would.
  auto again = loadDocument(parseOrDie(written));
  ASSERT_TRUE(again.ok());
  // Equal texts from both writes show that load followed by write is a fixed point after the first
  // round.
  EXPECT_EQ(writeDocument(*again->state, again->rest), written);
}

// The written document reads back as the compact text it was loaded from,
// and its size is counted before writing to the byte: a miscount would grow
// the buffer of an 18 MB answer again while it is written.
TEST(DocumentText, CountsItsSizeExactlyAndWritesTheDocumentLoaded) {
  // Shared tail of every case, in the order the writer must reproduce: activity, then meta, then
  // prefs, all after the recs and bodies lists.
  const std::string meta = R"("activity":[],"meta":{"schemaVersion":4,"seedVersion":0,"rev":5,"origin":"baseline","writes":0},"prefs":{})";
  const std::string f = folderText("folder:f");
  const std::string g = folderText("folder:g");
  struct Case {
    const char* name;
    std::string text;
  };
  // The cases cover an empty vault, a record without bodies, escaped quotes, newlines and
  // backslashes inside body texts, non-ASCII text, and an unknown top-level member after prefs
  // that must survive in place.
  const std::vector<Case> cases = {
      {"no records", R"({"version":2,"recs":[],"bodies":[],)" + meta + "}"},
      {"one record, no bodies", R"({"version":2,"recs":[)" + f + R"(],"bodies":[],)" + meta + "}"},
      {"bodies in record order with escapes in their texts",
       R"({"version":2,"recs":[)" + f + "," + g + R"(],"bodies":[["folder:f","a \"b\"\n\\c"],["folder:g",""]],)" +
           meta + "}"},
      {"activity and members of its own after the lists",
       R"({"version":2,"recs":[)" + g + R"(],"bodies":[["folder:g","é 😀"]],"activity":[{"tx":"t1"}],"meta":{"schemaVersion":4,"seedVersion":0,"rev":5,"origin":"baseline","writes":0},"prefs":{"recent":["folder:g"]},"extra":{"a":[1,2.5,null]}})"},
  };
  for (const Case& c : cases) {
    auto loaded = loadDocument(parseOrDie(c.text));
    ASSERT_TRUE(loaded.ok()) << c.name << ": " << loaded.error().message;
    DocumentText text(*loaded->state, loaded->rest);
    std::string out;
    text.appendTo(out);
    EXPECT_EQ(out, c.text) << c.name;
    // The counted size must equal the appended length exactly, so the output buffer can be sized
    // once before writing.
    EXPECT_EQ(text.size(), out.size()) << c.name;
    // writeDocument has to agree with DocumentText, since both are expected to give the loaded
    // text back.
    EXPECT_EQ(writeDocument(*loaded->state, loaded->rest), c.text) << c.name;
  }
}

TEST(RootNormalize, MovesTopFoldersUnderTheInboxAndRetiresDaily) {
  std::vector<Record> recs = {
      rec("folder:inbox", "folder", R"("title":"Inbox","tree":"notes","parent":null,"dir":"inbox","role":"inbox","locked":true)"),
      rec("folder:daily", "folder", R"("title":"Daily","tree":"notes","parent":null,"dir":"daily","role":"daily","locked":true)"),
      rec("folder:wiki", "folder", R"("title":"W","tree":"wiki","parent":null,"dir":"w","locked":false)"),
  };
  // The output keeps the input order, so the indexes below refer to the inbox, daily and wiki
  // folders in turn.
  std::vector<Record> out = rootNormalize(recs);
  EXPECT_EQ(out[0]["title"].asString(), "Vault");
  // The daily folder is kept but moved under the inbox, loses its role and is unlocked, so it
  // becomes an ordinary folder.
  EXPECT_EQ(out[1]["parent"].asString(), "folder:inbox");
  EXPECT_EQ(out[1].find("role"), nullptr);
  EXPECT_FALSE(out[1]["locked"].asBool());
  EXPECT_TRUE(out[2]["parent"].isNull());  // the wiki tree is left alone

  // Already normal: returned unchanged, sharing every record.
  std::vector<Record> again = rootNormalize(out);
  // sameAs checks that the records are shared, not merely equal, so a second pass over normal
  // input makes no copies.
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_TRUE(again[i].sameAs(out[i]));
}

TEST(LoadDocument, ConvertsTheOlderFlatForm) {
  json::Value v1 = parseOrDie(R"({"version":1,"items":[
    {"id":"a1","title":"Plan trip","body":"","date":"","end":"","folder":"","updated":"2026-07-01T10:00:00Z","done":false},
    {"id":"b2","title":"Winter","body":"","date":"","end":"","folder":"","updated":"2026-01-15T23:30:00Z","done":true}]})");
  // Version-1 items have plain ids; after conversion they are found under the "item:" prefix.
  auto loaded = loadDocument(v1);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  const VaultState& s = *loaded->state;
  const Record* a = s.getRecord("item:a1");
  ASSERT_NE(a, nullptr);
  // The slug is the title lowercased with spaces turned into hyphens, followed by the old id:
  // "Plan trip" with id a1 gives "plan-trip-a1".
  EXPECT_EQ((*a)["slug"].asString(), "plan-trip-a1");
  // The old `updated` stamp in UTC becomes local Ljubljana time: 10:00Z is two hours ahead in
  // summer, giving 12:00.
  EXPECT_EQ((*a)["created"].asString(), "2026-07-01T12:00:00");  // summer time
  // In winter the offset is one hour, so 23:30Z rolls over to 00:30 on the next day.
  EXPECT_EQ((*s.getRecord("item:b2"))["updated"].asString(), "2026-01-16T00:30:00");
  // The full set of notes folders, normalized under the inbox.
  EXPECT_EQ((*s.getRecord("folder:notes-daily"))["parent"].asString(), "folder:notes-inbox");
}

TEST(LoadDocument, RefusesBadOlderDocumentsWithTheirMessages) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Each refusal has its own message. An unknown version or a missing item list gives "Invalid
  // vault", a numeric `updated` gives "Invalid field", and a blank title or an unreadable time
  // gives "Invalid item".
  const Case cases[] = {
      {R"({"version":7,"items":[]})", "Invalid vault"},
      {R"({"version":1})", "Invalid vault"},
      {R"({"version":1,"items":[{"id":"a","done":false},{"id":"a","done":false}]})", "Invalid item"},
      {R"({"version":1,"items":[{"id":"a","done":false,"title":"t","body":"","date":"","end":"","folder":"","updated":5}]})", "Invalid field"},
      {R"({"version":1,"items":[{"id":"a","done":false,"title":"  ","body":"","date":"","end":"","folder":"","updated":"2026-01-01T00:00:00Z"}]})", "Invalid item"},
      {R"({"version":1,"items":[{"id":"a","done":false,"title":"t","body":"","date":"","end":"","folder":"","updated":"yesterday"}]})", "Invalid item"},
  };
  for (const Case& c : cases) {
    auto loaded = loadDocument(parseOrDie(c.text));
    // This assertion stops the test before error() is read on a load that succeeded.
    ASSERT_FALSE(loaded.ok()) << c.text;
    EXPECT_EQ(loaded.error().message, c.message) << c.text;
  }
}

TEST(LoadDocument, DropsMalformedPreferencesAndKeepsTheRest) {
  // The meta member lacks seedVersion, origin and writes, yet it loads, and its rev of 3 is taken
  // as the state's revision.
  json::Value doc = parseOrDie(R"({"version":2,"recs":[],"bodies":[],"activity":[],"meta":{"schemaVersion":4,"rev":3},"prefs":{"theme":"dark","recent":[1],"usage":{"a":1}}})");
  auto loaded = loadDocument(doc);
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded->state->rev(), 3);
  // The malformed `recent` list, which holds a number, is dropped as a whole, while `theme` and
  // `usage` are kept in `rest` with their order unchanged.
  EXPECT_EQ(json::write(loaded->rest["prefs"]), R"({"theme":"dark","usage":{"a":1}})");
}

// Each pair of cases sits one second either side of a switch. In spring the clock jumps from
// 01:59:59 to 03:00:00. In autumn it falls back, so the later instant reads 02:00:00, earlier than
// the stamp a second before it.
TEST(LjubljanaStamp, FollowsSummerTime) {
  struct Case {
    double ms;
    const char* stamp;
  };
  // 2026: summer time from 29 March 01:00 UTC to 25 October 01:00 UTC.
  const Case cases[] = {
      {1774745999000, "2026-03-29T01:59:59"},
      {1774746000000, "2026-03-29T03:00:00"},
      {1792889999000, "2026-10-25T02:59:59"},
      {1792890000000, "2026-10-25T02:00:00"},
      {0, "1970-01-01T01:00:00"},
  };
  // Zero milliseconds reads one hour ahead of UTC, the winter offset.
  for (const Case& c : cases) EXPECT_EQ(ljubljanaStamp(c.ms), c.stamp) << c.ms;
}

}  // namespace
}  // namespace folian::records
