/*
 * Checks notebookProblem with table-driven cases. Each case swaps one list of a known-good
 * notebook for a variant and compares the returned message, where an empty string means no
 * problem. notebookText builds the notebook as JSON text from the base list of each kind, while
 * entries and notebookWith build parsed values for the boundary tests. Further tests pin the count
 * limits, the per-file and vault attachment sizes, the UTF-8 byte allowance on history and the
 * twelve-level bookmark nesting. The last test checks that loading a document refuses a bad
 * notebook and writes a good one back unchanged.
 */
#include "records/notebook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folian/records/document.h"
#include "records/test_fixtures.h"

namespace folian::records {
namespace {

using json::Value;
using testing::parseOrDie;

// A notebook with one entry of every kind; each list can be replaced.
const char* kTemplates = R"([{"id":"t1","name":"Meeting","body":"# Agenda"}])";
const char* kViews = R"([{"id":"v1","name":"Open","query":"todo","folder":"","pinned":false,"sort":"title"}])";
// The size field agrees with the number of bytes the data carries: four base64 characters with no
// padding hold three bytes.
const char* kAttachments =
    R"([{"id":"a-1","note":"item:n1","name":"scan.pdf","mime":"application/pdf","size":3,"data":"YWJj","added":"2026-03-01T10:00:00"}])";
const char* kHistory = R"([{"id":"tx1:0","note":"item:n1","title":"Plan","body":"old text","at":"2026-03-01T10:00:00"}])";
// The base list holds one bookmark of each kind: a group, a note inside that group, a heading, a
// search and a folder inside the group. Every case that needs another shape replaces the whole
// list.
const char* kBookmarks =
    R"([{"id":"g1","parent":null,"label":"Work","kind":"group"},)"
    R"({"id":"b1","parent":"g1","label":"","kind":"note","target":"item:n1"},)"
    R"({"id":"b2","parent":null,"label":"","kind":"heading","target":"item:n1","heading":"agenda"},)"
    R"({"id":"b3","parent":null,"label":"","kind":"search","query":"","pinned":true},)"
    R"({"id":"b4","parent":"g1","label":"Files","kind":"folder","target":"folder:f"}])";

// `list` names the list to replace, and `value` is the raw JSON text that replaces it. Any other
// name, such as "none", matches nothing and keeps all five base lists, while "no bookmarks" leaves
// the bookmarks key out altogether. The text is spliced in unparsed, so a value such as 5 tests a
// list that is not a list.
std::string notebookText(const std::string& list, const std::string& value) {
  auto part = [&](const char* name, const char* base) {
    return std::string("\"") + name + "\":" + (list == name ? value : std::string(base));
  };
  std::string out = "{" + part("templates", kTemplates) + "," + part("views", kViews) + "," +
                    part("attachments", kAttachments) + "," + part("history", kHistory);
  if (list != "no bookmarks") out += "," + part("bookmarks", kBookmarks);
  return out + "}";
}

// Folds a pass into the empty string so each case compares one message. A check that returned an
// empty message would read here as a pass.
std::string problemOf(const Value& notebook) { return notebookProblem(notebook).value_or(""); }

TEST(Notebook, EachListPassesItsEntriesAndRefusesNearMisses) {
  struct Case {
    std::string list, value, message;
  };
  // Each case gives the list name, its replacement text and the expected message. Unknown fields
  // pass on templates and views. Every attachment fault shares one message except a repeated id. A
  // bookmark parent whose id is malformed is an invalid bookmark, while a parent that is missing,
  // is not a group, or forms a cycle draws the nesting message. A bookmarks value that is not a
  // list draws the count message.
  const Case cases[] = {
      {"none", "", ""},
      {"no bookmarks", "", ""},
      {"templates", "[]", ""},
      {"templates", "5", "Invalid notebook resources"},
      {"templates", R"([{"id":"t 1","name":"Meeting","body":""}])", "Invalid template"},
      {"templates", R"([{"id":"t1","name":" ","body":""}])", "Invalid template"},
      {"templates", R"([{"id":"t1","name":"Meeting"}])", "Invalid template"},
      {"templates", R"([{"id":"t1","name":"A","body":""},{"id":"t1","name":"B","body":""}])", "Invalid template"},
      {"templates", R"([{"id":"t1","name":"A","body":"","icon":"star"}])", ""},
      {"views", R"([{"id":"v1","name":"All","query":"","folder":"","pinned":true,"bookmarked":false}])", ""},
      {"views", R"([{"id":"v1","name":"","query":"","folder":"","pinned":true}])", "Invalid saved view"},
      {"views", R"([{"id":"v1","name":"All","query":"","folder":"","pinned":"yes"}])", "Invalid saved view"},
      {"views", R"([{"id":"v1","name":"All","query":"","folder":"","pinned":true,"sort":"size"}])", "Invalid saved view"},
      {"views", R"([{"id":"v1","name":"All","query":"","pinned":true}])", "Invalid saved view"},
      {"attachments", R"([{"id":"a","note":"n","name":"a.png","mime":"image/png","size":1,"data":"YQ==","added":""},)"
                      R"({"id":"b","note":"n","name":"b.bin","mime":"application/x.y+z","size":2,"data":"YWI=","added":""}])", ""},
      {"attachments", R"([{"id":"a","note":"n","name":"a.png","mime":"image/png","size":2,"data":"YQ==","added":""}])",
       "Invalid attachment (maximum 8 MiB per file)"},
      {"attachments", R"([{"id":"a","note":"n","name":"a.png","mime":"image/png","size":1,"data":"YQ=","added":""}])",
       "Invalid attachment (maximum 8 MiB per file)"},
      {"attachments", R"([{"id":"a","note":"n","name":"a.png","mime":"image/png","size":3,"data":"YW*j","added":""}])",
       "Invalid attachment (maximum 8 MiB per file)"},
      {"attachments", R"([{"id":"a","note":"n","name":"dir/a.png","mime":"image/png","size":1,"data":"YQ==","added":""}])",
       "Invalid attachment (maximum 8 MiB per file)"},
      {"attachments", R"([{"id":"a","note":"n","name":"a\tb.png","mime":"image/png","size":1,"data":"YQ==","added":""}])",
       "Invalid attachment (maximum 8 MiB per file)"},
      {"attachments", R"([{"id":"a","note":"n","name":"a.png","mime":"image","size":1,"data":"YQ==","added":""}])",
       "Invalid attachment (maximum 8 MiB per file)"},
      {"attachments", R"([{"id":"a","note":"n","name":"a.png","mime":"image/png","size":1.5,"data":"YQ==","added":""}])",
       "Invalid attachment (maximum 8 MiB per file)"},
      {"attachments", R"([{"id":"a","note":"n","name":"a.png","mime":"image/png","size":1,"data":"YQ=="}])",
       "Invalid attachment (maximum 8 MiB per file)"},
      {"attachments", R"([{"id":"a","note":"n","name":"a.png","mime":"image/png","size":1,"data":"YQ==","added":""},)"
                      R"({"id":"a","note":"n","name":"b.png","mime":"image/png","size":1,"data":"Yg==","added":""}])",
       "Duplicate attachment"},
      {"history", R"([{"id":"tx2:1","note":"item:n1","title":"","body":"","at":""}])", ""},
      {"history", R"([{"id":"tx2:1","note":"item:n1","title":"Plan","at":""}])", "Invalid revision"},
      {"history", R"([{"id":"","note":"item:n1","title":"Plan","body":"","at":""}])", "Invalid revision"},
      {"history", R"([{"id":"tx2:1","note":"item:n1","title":"Plan","body":"","at":")" + std::string(41, '9') + "\"}]",
       "Invalid revision"},
      {"bookmarks", "[]", ""},
      {"bookmarks", "{}", "Keep up to 500 bookmarks"},
      {"bookmarks", R"([{"id":"b1","parent":null,"label":"","kind":"note","target":"item:n1"},{"id":"b1","parent":null,"label":"","kind":"note","target":"item:n2"}])",
       "Invalid bookmark"},
      {"bookmarks", R"([{"id":"b1","label":"","kind":"note","target":"item:n1"}])", "Invalid bookmark"},
      {"bookmarks", R"([{"id":"b1","parent":"no such!","label":"","kind":"note","target":"item:n1"}])", "Invalid bookmark"},
      {"bookmarks", R"([{"id":"b1","parent":null,"label":"a\u0007b","kind":"note","target":"item:n1"}])", "Invalid bookmark"},
      {"bookmarks", R"([{"id":"b1","parent":null,"label":"","kind":"page","target":"item:n1"}])", "Invalid bookmark"},
      {"bookmarks", R"([{"id":"b1","parent":null,"label":"","kind":"note","target":"item:n1","heading":"x"}])",
       "Invalid bookmark field"},
      {"bookmarks", R"([{"id":"g1","parent":null,"label":"  ","kind":"group"}])", "Name the bookmark group"},
      {"bookmarks", R"([{"id":"b1","parent":null,"label":"","kind":"folder","target":"Folder"}])", "Invalid bookmark target"},
      {"bookmarks", R"([{"id":"b1","parent":null,"label":"","kind":"heading","target":"item:n1","heading":""}])",
       "Invalid heading bookmark"},
      {"bookmarks", R"([{"id":"b1","parent":null,"label":"","kind":"search","query":" ","pinned":false}])",
       "Enter a search before bookmarking it"},
      {"bookmarks", R"([{"id":"b1","parent":null,"label":"","kind":"search","query":"","pinned":true,"bookmarked":false}])",
       "Enter a search before bookmarking it"},
      {"bookmarks", R"([{"id":"b1","parent":null,"label":"","kind":"search","query":"","pinned":false,"bookmarked":true}])", ""},
      {"bookmarks", R"([{"id":"b1","parent":"b2","label":"","kind":"note","target":"item:n1"},{"id":"b2","parent":null,"label":"","kind":"note","target":"item:n2"}])",
       "Bookmark groups cannot contain themselves or exceed 12 levels"},
      {"bookmarks", R"([{"id":"g1","parent":"g2","label":"A","kind":"group"},{"id":"g2","parent":"g1","label":"B","kind":"group"}])",
       "Bookmark groups cannot contain themselves or exceed 12 levels"},
      {"bookmarks", R"([{"id":"b1","parent":"gone","label":"","kind":"note","target":"item:n1"}])",
       "Bookmark groups cannot contain themselves or exceed 12 levels"},
  };
  for (const Case& c : cases) {
    // All cases share one EXPECT line, so the trace adds the list and value to any failure to show
    // which case it was.
    SCOPED_TRACE(c.list + " " + c.value);
    EXPECT_EQ(problemOf(parseOrDie(notebookText(c.list, c.value))), c.message);
  }
  // A notebook that is a list rather than an object gets its own message.
  EXPECT_EQ(problemOf(Value(json::Array{})), "Invalid notebook");
  EXPECT_EQ(problemOf(Value(json::Members{})), "");  // every list absent is every list empty
}

// A list of `n` copies of one entry, each with its own id.
Value entries(std::size_t n, const Value& entry, const std::string& prefix = "e") {
  // Copy i gets the id prefix followed by i (e0, e1 and so on), so the limit tests are never
  // refused as duplicates.
  json::Array out;
  for (std::size_t i = 0; i < n; ++i)
    out.push_back(json::withMember(entry, "id", Value(prefix + std::to_string(i))));
  return Value(std::move(out));
}

// The other lists are absent, and the checks treat an absent list as empty, so only this list
// decides the outcome.
Value notebookWith(const std::string& list, Value value) {
  return Value::object({{list, std::move(value)}});
}

TEST(Notebook, ListLimitsHoldAtTheirBoundaries) {
  // None of these base entries has an id, because entries supplies a distinct one to each copy.
  Value tmpl = parseOrDie(R"({"name":"T","body":""})");
  Value view = parseOrDie(R"({"name":"V","query":"","folder":"","pinned":false})");
  Value small = parseOrDie(R"({"note":"n","name":"a","mime":"a/b","size":1,"data":"YQ==","added":""})");
  Value revision = parseOrDie(R"({"note":"n","title":"","body":"","at":""})");
  Value bookmark = parseOrDie(R"({"parent":null,"label":"","kind":"note","target":"item:n"})");
  struct Case {
    const char* list;
    Value entry;
    std::size_t limit;
    const char* message;
  };
  const Case cases[] = {
      {"templates", tmpl, kMaxTemplates, "Invalid notebook resources"},
      {"views", view, kMaxViews, "Invalid notebook resources"},
      {"attachments", small, kMaxAttachments, "Invalid notebook resources"},
      {"history", revision, kMaxRevisions, "History exceeds its allowance"},
      {"bookmarks", bookmark, kMaxBookmarks, "Keep up to 500 bookmarks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    // Exactly the limit passes and one more fails. For bookmarks that means 500 pass and 501 draw
    // "Keep up to 500 bookmarks".
    EXPECT_EQ(problemOf(notebookWith(c.list, entries(c.limit, c.entry))), "");
    EXPECT_EQ(problemOf(notebookWith(c.list, entries(c.limit + 1, c.entry))), c.message);
  }
}

TEST(Notebook, AttachmentSizesAndTheVaultAllowance) {
  // 8 MiB is 2,796,202 groups of three bytes and two bytes more: one "=".
  Value full(std::string(kMaxAttachmentBytes / 3 * 4 + 3, 'A') + "=");
  Value attachment = Value::object({{"note", "n"}, {"name", "scan.pdf"}, {"mime", "application/pdf"},
                                    {"size", static_cast<double>(kMaxAttachmentBytes)}, {"data", full}, {"added", ""}});
  // This size is one byte more than the data carries and also more than 8 MiB. The message is the
  // same either way, so the test does not tell which check refused it.
  Value tooLarge = json::withMember(attachment, "size", Value(static_cast<double>(kMaxAttachmentBytes + 1)));
  Value extra = parseOrDie(R"({"id":"x","note":"n","name":"a","mime":"a/b","size":1,"data":"YQ==","added":""})");
  EXPECT_EQ(problemOf(notebookWith("attachments", entries(1, attachment))), "");
  EXPECT_EQ(problemOf(notebookWith("attachments", entries(1, tooLarge))), "Invalid attachment (maximum 8 MiB per file)");

  // Four copies of 8 MiB make 33,554,432 bytes, exactly kMaxAttachmentTotal, so reaching the
  // allowance exactly still passes.
  json::Array four = entries(4, attachment).items();  // exactly 32 MiB
  EXPECT_EQ(problemOf(notebookWith("attachments", Value(four))), "");
  // The extra entry adds one byte, and its id "x" differs from e0 to e3. It is therefore refused
  // by the vault total, not as a duplicate.
  four.push_back(extra);
  EXPECT_EQ(problemOf(notebookWith("attachments", Value(four))),
            "Attachments exceed the 32 MiB vault allowance. Remove an attachment first.");
}

TEST(Notebook, HistoryTextAllowanceCountsUtf8Bytes) {
  // Each body is 500,000 bytes of UTF-8 but 250,000 UTF-16 units, so nine
  // exceed 4 MiB only when bytes are counted.
  std::string half;
  for (int i = 0; i < 250000; ++i) half += "\xC5\xBE";  // ž
  Value revision = Value::object({{"note", "n"}, {"title", ""}, {"body", half}, {"at", ""}});
  // Eight bodies make 4,000,000 bytes, under kMaxHistoryBytes of 4,194,304. Nine make 4,500,000
  // and go over, whereas nine bodies of 250,000 UTF-16 units would stay far below.
  EXPECT_EQ(problemOf(notebookWith("history", entries(8, revision))), "");
  EXPECT_EQ(problemOf(notebookWith("history", entries(9, revision))), "History exceeds its allowance");
  // A 1001-character title is refused as an invalid revision, whatever the byte total.
  Value longTitle = json::withMember(revision, "title", Value(std::string(1001, 't')));
  EXPECT_EQ(problemOf(notebookWith("history", entries(1, longTitle))), "Invalid revision");
}

TEST(Notebook, BookmarkGroupsNestTwelveDeep) {
  // Builds g0 with a null parent, places each later group inside the one before it, and puts a
  // note bookmark in the last group. `groups` is therefore the number of groups above the
  // bookmark.
  auto chain = [](int groups) {
    json::Array out;
    for (int i = 0; i < groups; ++i)
      out.push_back(Value::object({{"id", "g" + std::to_string(i)},
                                   {"parent", i ? Value("g" + std::to_string(i - 1)) : Value()},
                                   {"label", "G"},
                                   {"kind", "group"}}));
    out.push_back(Value::object({{"id", "b"}, {"parent", "g" + std::to_string(groups - 1)}, {"label", ""},
                                 {"kind", "note"}, {"target", "item:n"}}));
    return Value(std::move(out));
  };
  EXPECT_EQ(problemOf(notebookWith("bookmarks", chain(12))), "");
  // A thirteenth group puts the bookmark one level too deep and draws the same message as a cycle.
  EXPECT_EQ(problemOf(notebookWith("bookmarks", chain(13))),
            "Bookmark groups cannot contain themselves or exceed 12 levels");
}

TEST(Notebook, LoadingRefusesABadNotebookAndKeepsAGoodOneAsItIs) {
  // Both loads share this document head, so the notebook is the only part that differs between
  // them.
  std::string head = R"({"version":2,"recs":[],"bodies":[],"activity":[],"meta":{"schemaVersion":4},"prefs":{},"notebook":)";
  // A template with an empty name fails the notebook check, and loadDocument reports that message
  // as its error.
  auto bad = loadDocument(parseOrDie(head + R"({"templates":[{"id":"t","name":"","body":""}]}})"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "Invalid template");

  // This notebook has unknown keys at both levels, keys out of alphabetical order and a nested
  // extra value. Together they show whether writing keeps the notebook exactly as it was read.
  std::string notebook = R"({"zeta":1,"views":[],"templates":[{"body":"x","id":"t","name":"T","extra":[1,{"b":2,"a":1}]}],"alpha":{"k":null}})";
  auto good = loadDocument(parseOrDie(head + notebook + "}"));
  ASSERT_TRUE(good.ok()) << good.error().message;
  std::string written = writeDocument(*good->state, good->rest);
  // Searching the written text for the same characters checks member order and spacing, not just
  // the values.
  EXPECT_NE(written.find(R"("notebook":)" + notebook), std::string::npos) << written;
}

}  // namespace
}  // namespace folian::records
