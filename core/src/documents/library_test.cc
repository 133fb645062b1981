/*
 * Checks the library's pure helpers against worked cases (Slovenian title order, the storage
 * line's rounding, kind labels, default filing details), then its two view models. The search
 * tests build a seeded random vault and hold libraryList to a plain lower-cased substring scan
 * over each document's joined text, then follow one SearchTextCache across states to see which
 * entries are reused, remade or dropped. The sidebar test feeds folders whose parents are missing,
 * circular or archived and checks that each visible folder appears once, at its level.
 */
#include "documents/library.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "folian/unicode.h"
#include "records/test_fixtures.h"

namespace folian::documents {
namespace {

using records::testing::rec;
using records::testing::stateOf;

// Each pair must give keys in strict byte order, so "Cvet" before "Čas" holds only because č is a
// letter of its own after c.
TEST(LibraryTitleKey, OrdersTheSlovenianAlphabet) {
  struct Case {
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"Cvet", "Čas"},       // č after every c…
      {"Čas", "Dan"},        // …and before d
      {"Svet", "Šola"},      // š after s
      {"Šola", "Tema"},      //
      {"Zima", "Žaba"},      // ž after z
      {"cz", "č"},           //
      {"Ča", "Čb"},          // letters after č still count
      {"Cena 10", "Cena 2"},  // text order, not numeric
      {"abc", "abd"},        //
      {"Ä", "b"},            // other accents fold to their letter
  };
  // The keys compare as std::string, byte by byte, and a failure prints the pair that came out in
  // the wrong order.
  for (const Case& c : cases) EXPECT_LT(titleKey(c.before), titleKey(c.after)) << c.before << " < " << c.after;
}

// Spellings that fold alike must give equal keys: upper case, c followed by a combining caron
// (U+030C) read as one č, and white space squeezed and trimmed; the last check keeps č apart from
// c, unlike other accents.
TEST(LibraryTitleKey, FoldsCaseAndTheDecomposedCaron) {
  EXPECT_EQ(titleKey("ČAS"), titleKey("čas"));
  EXPECT_EQ(titleKey("c\u030Cas"), titleKey("čas"));
  EXPECT_EQ(titleKey("  Žaba   rega "), titleKey("žaba rega"));
  EXPECT_NE(titleKey("čas"), titleKey("cas"));
}

// One MiB is 1048576 bytes: 52428 bytes is 0.049999 MiB and 52429 is 0.050001, so the tenth flips
// between them, and 262144 is exactly 0.25, shown as 0.3 because halves round up.
TEST(LibraryStorageLine, RoundsMebibytesToOneDecimalHalfUp) {
  struct Case {
    std::uint64_t bytes;
    const char* line;
  };
  const Case cases[] = {
      {0, "0.0 / 32 MiB used"},
      {52428, "0.0 / 32 MiB used"},      // just under 0.05 MiB
      {52429, "0.1 / 32 MiB used"},      // just over
      {262144, "0.3 / 32 MiB used"},     // exactly 0.25: the half goes up
      {1048576, "1.0 / 32 MiB used"},
      {33554432, "32.0 / 32 MiB used"},
  };
  for (const Case& c : cases) EXPECT_EQ(storageLine(c.bytes), c.line) << c.bytes;
}

// Only the exact type application/pdf is a PDF, as "application/pdfx" shows; any image/ subtype is
// a photo, and an empty type falls through to FILE.
TEST(LibraryKindLabel, FollowsTheMimeType) {
  EXPECT_EQ(kindLabel("application/pdf"), "PDF");
  EXPECT_EQ(kindLabel("image/jpeg"), "PHOTO");
  EXPECT_EQ(kindLabel("image/heic"), "PHOTO");
  EXPECT_EQ(kindLabel("text/plain"), "FILE");
  EXPECT_EQ(kindLabel("application/pdfx"), "FILE");
  EXPECT_EQ(kindLabel(""), "FILE");
}

// A body without the details property gets category "Other" and empty fields; with it, the fields
// come from the property's value.
TEST(LibraryDetails, DefaultsWithoutTheProperty) {
  Details none = detailsOf(rec("note:a", "item", R"("title":"A","body":{"folder":"folder:x"})"));
  EXPECT_EQ(none.category, "Other");
  EXPECT_EQ(none.issuer, "");
  // The property's value is itself JSON text, so its quotes are escaped inside the record's JSON.
  Details stored = detailsOf(rec("note:b", "item", R"("title":"B","body":{"folder":"folder:x","properties":[)"
                                                   R"({"id":"quarn-product-details","name":"Record details",)"
                                                   R"("type":"text","value":"{\"category\":\"Bill\",)"
                                                   R"(\"issuer\":\"Elektro\",\"issued\":\"\",\"expires\":)"
                                                   R"(\"2027-01-01\",\"reference\":\"\",\"tags\":\"\"}"}]})"));
  EXPECT_EQ(stored.category, "Bill");
  EXPECT_EQ(stored.issuer, "Elektro");
  EXPECT_EQ(stored.expires, "2027-01-01");
}

// The index must answer exactly what a plain case-insensitive substring test
// over each document's joined text answers, whatever the query's length,
// letters or case.
TEST(LibrarySearch, AgreesWithAPlainSubstringTest) {
  // A fixed seed keeps the 300 documents and the random queries identical on every run, so a
  // failure repeats.
  std::mt19937 rng(7);
  const std::vector<std::string> words = {"Elektro", "račun", "ŠOLA", "İzmir", "ΟΔΟΣ", "ab", "ba", "a", "Polica",
                                          "d.o.o.", "x", "čaj", "Žaga", "2026", "ß"};
  auto pick = [&] { return words[rng() % words.size()]; };
  std::vector<json::Value> recs;
  std::vector<std::string> joined;
  json::Array attachments;
  for (int i = 0; i < 300; ++i) {
    // Titles join two words without a space, so a query such as "ab" can match across "a" followed
    // by "ba".
    std::string title = pick() + " " + pick() + pick();
    std::string issuer = pick();
    std::string id = "note:n" + std::to_string(i);
    std::string details = R"({\"category\":\"Bill\",\"issuer\":\")" + issuer +
                          R"(\",\"issued\":\"\",\"expires\":\"\",\"reference\":\"\",\"tags\":\"\"})";
    recs.push_back(rec(id, "item",
                       R"("title":")" + title + R"(","body":{"folder":"folder:x","properties":[)" +
                           R"({"id":"quarn-product-details","name":"Record details","type":"text","value":")" +
                           details + R"("}]})"));
    // The scan's model of a document's search text: title, category "Bill", issuer, then four
    // blanks, so a query of two blanks matches every document and "bill e" matches across the gap
    // into an issuer like "Elektro".
    std::string text = title + " Bill " + issuer + "    ";
    // Every third document gets a PDF attachment; its name joins the modelled text after one more
    // blank.
    if (i % 3 == 0) {
      std::string name = pick() + ".pdf";
      attachments.push_back(json::Value::object({{"id", "f" + std::to_string(i)},
                                                 {"note", id},
                                                 {"name", name},
                                                 {"mime", "application/pdf"},
                                                 {"size", 3}}));
      text += " " + name;
    }
    // Lower-casing works on decoded code points, not bytes, so non-ASCII capitals fold as well.
    joined.push_back(unicode::encodeUtf8(unicode::toLowerCase(unicode::decodeUtf8(text))));
  }
  records::StatePtr state = stateOf(recs);
  // Attachments reach the list through the notebook's "attachments" array, tied to documents by
  // their "note" id.
  json::Value notebook = json::Value::object({{"attachments", json::Value(attachments)}});
  // One cache serves every query, so later queries run on reused entries as well as fresh ones.
  SearchTextCache cache;

  std::vector<std::string> queries = {"a", "A", "š", "Š", "ab", "BA", "ola", "šola", "i̇z", "οδος", "ΟΔΟΣ", "ss",
                                      ".pdf", "o. ", "  ", "bill e", "zzz", "ß", "26", "2026 ", "čaja"};
  // Forty more take the first one to four bytes of a random word, so some end partway through a
  // multi-byte letter.
  for (int i = 0; i < 40; ++i) queries.push_back(pick().substr(0, 1 + rng() % 4));
  for (const std::string& query : queries) {
    ListQuery q;
    q.query = query;
    // The default query has view "all", every category and no limit, so rows holds every match and
    // count equals its size.
    ListResult r = libraryList(*state, notebook, &cache, q);
    std::string needle = unicode::encodeUtf8(unicode::toLowerCase(unicode::decodeUtf8(query)));
    std::set<std::string> expected;
    for (std::size_t i = 0; i < joined.size(); ++i)
      if (joined[i].find(needle) != std::string::npos) expected.insert("note:n" + std::to_string(i));
    std::set<std::string> actual;
    for (const json::Value& row : r.rows) actual.insert(row["id"].asString());
    EXPECT_EQ(actual, expected) << "query “" << query << "”";
    // count is the number of matches before paging; with no limit it must equal the brute-force
    // total.
    EXPECT_EQ(r.count, expected.size()) << "query “" << query << "”";
  }
}

// A document's search text is kept while its record and attachment names
// stay the same, made again when either changes, and dropped once the
// document is no longer listed.
TEST(LibrarySearch, KeepsSearchTextsOnlyForUnchangedListedDocuments) {
  // extra is appended inside the record's JSON after the body, which is how the archived mark is
  // added below.
  auto note = [](const std::string& id, const std::string& title, const std::string& extra = "") {
    return rec(id, "item", R"("title":")" + title + R"(","body":{"folder":"folder:x"})" + extra);
  };
  records::StatePtr first = stateOf({note("note:a", "Alpha"), note("note:b", "Beta"), note("note:c", "Gamma")});
  json::Value notebook;
  SearchTextCache cache;
  ListQuery q;
  // The first listing fills the cache with one entry per listed document, three here.
  libraryList(*first, notebook, &cache, q);
  ASSERT_EQ(cache.entries().size(), 3u);
  // Holding the shared pointers lets later checks tell a reused entry (the same pointer) from a
  // remade one.
  auto a = cache.entries().at("note:a");
  auto b = cache.entries().at("note:b");

  // Renaming b changes its record, and archiving c takes it out of the default list, so c's entry
  // must be dropped at the next rebuild.
  records::Change rename{records::Change::Kind::rec, "note:b", json::Value(), note("note:b", "Bravo")};
  records::Change archive{
      records::Change::Kind::rec, "note:c", json::Value(),
      json::withMember(note("note:c", "Gamma"), "archived", json::Value("2026-12-15T10:00:00"))};
  records::StatePtr second = records::applyChanges(first, {rename, archive});
  q.query = "bravo";
  ListResult found = libraryList(*second, notebook, &cache, q);
  ASSERT_EQ(found.count, 1u);
  EXPECT_EQ(found.rows[0]["id"].asString(), "note:b");
  // a's record is untouched, so the very same entry must still be there.
  EXPECT_EQ(cache.entries().at("note:a"), a);
  EXPECT_NE(cache.entries().at("note:b"), b);
  EXPECT_EQ(cache.entries().count("note:c"), 0u);

  // New attachment names make the text again even though the record stayed.
  json::Value withFile = json::Value::object(
      {{"attachments", json::Value::array({json::Value::object(
                           {{"id", "f1"}, {"note", "note:a"}, {"name", "Receipt.pdf"}, {"mime", "application/pdf"},
                            {"size", 3}})})}});
  // Upper case against a mixed-case name; only the attachment name holds this word, so the match
  // can come from nowhere else.
  q.query = "RECEIPT";
  ListResult byFile = libraryList(*second, withFile, &cache, q);
  ASSERT_EQ(byFile.count, 1u);
  EXPECT_EQ(byFile.rows[0]["kind"].asString(), "PDF");
  // a's record is unchanged, but its attachment names now differ, so its entry is made again.
  EXPECT_NE(cache.entries().at("note:a"), a);
}

// Every non-archived Notes folder shows exactly once, even when its parents
// are missing or run in a circle; an archived folder hides its sub-folders.
TEST(LibrarySidebar, ShowsEveryFolderOnceWhateverItsParents) {
  // Builds a folder of the notes tree; an empty parent becomes JSON null, and extra is appended as
  // for notes above.
  auto folder = [](const std::string& id, const std::string& title, const std::string& parent,
                   const std::string& extra = "") {
    return rec(id, "folder",
               R"("title":")" + title + R"(","tree":"notes","parent":)" +
                   (parent.empty() ? std::string("null") : "\"" + parent + "\"") + R"(,"dir":"d","locked":false)" +
                   extra);
  };
  // A root; x and y parenting each other; an archived folder with a child; a folder whose parent
  // does not exist; one that is its own parent; and a folder of another tree.
  records::StatePtr state = stateOf({
      folder("folder:root", "Vault", ""),
      folder("folder:y", "Ya", "folder:x"),
      folder("folder:x", "Xa", "folder:y"),
      folder("folder:old", "Old", "folder:root", R"(,"archived":"2026-01-01T00:00:00")"),
      folder("folder:under", "Under old", "folder:old"),
      folder("folder:stray", "Stray", "folder:gone"),
      folder("folder:loop", "Loop", "folder:loop"),
      rec("folder:wiki", "folder", R"("title":"Wiki","tree":"wiki","parent":null,"dir":"w","locked":false)"),
  });
  SidebarQuery q;
  q.mode = "folders";
  // Neither a notebook nor a cache is passed; the folders mode is built from the state's folders.
  SidebarResult r = librarySidebar(*state, json::Value(), nullptr, q);
  std::vector<std::pair<std::string, double>> shown;
  for (const json::Value& row : r.rows) shown.emplace_back(row["title"].asString(), row["level"].asNumber());
  // Vault, Loop and Stray sit at the top in title order, the x–y circle is broken with Xa at the
  // top and Ya beneath it, the archived folder hides itself and its child, and the wiki folder
  // never appears.
  std::vector<std::pair<std::string, double>> expected = {
      {"Loop", 0}, {"Stray", 0}, {"Vault", 0}, {"Xa", 0}, {"Ya", 1}};
  EXPECT_EQ(shown, expected);
}

}  // namespace
}  // namespace folian::documents
