/*
 * Tests the Markdown reader and its helpers. The word-at-a-time UTF-16 search and the UTF-8/UTF-16
 * conversions are held to plain versions at every offset around word boundaries. readBlocks is
 * checked for its limits (node budget fallback, length cut, surrogate-safe cut, nesting depth,
 * long runs of markers), for giving long unchanged text as UTF-16 offsets when slices are asked
 * for, and for reading ill-formed UTF-8. acceptAddress and extractRefs follow: which link targets
 * pass, and that every reference key reaches the resolver. Two local helpers read the nested block
 * JSON the reader returns.
 */
#include "folian/documents/markdown.h"

#include <gtest/gtest.h>

#include <string>

#include "documents/utf16.h"
#include "folian/documents/refs.h"

namespace folian::documents {
namespace {

using json::Value;

// Counts how many levels hold exactly one block that is a quote, stepping into each quote's "c"
// children; it stops at the first level that holds more blocks, none, or a non-quote.
int quoteDepth(const json::Array& blocks) {
  int depth = 0;
  const json::Array* level = &blocks;
  while (level->size() == 1 && (*level)[0]["type"].asString() == "quote") {
    ++depth;
    level = &(*level)[0]["c"].items();
  }
  return depth;
}

// Joins the inline plain text of each top-level block's "c" children with nothing between blocks,
// so paragraph breaks vanish from the result.
std::string allPlainText(const json::Array& blocks) {
  std::string out;
  for (const Value& b : blocks) out += inlinePlainText(b["c"].items());
  return out;
}

// The word-at-a-time search against the plain one: the unit in every lane of
// a word, neighbours one above and below it (where a borrow could mark a lane
// wrongly), the units 0 and 0xFFFF, and every starting point.
TEST(Utf16, FindUnitAgreesWithThePlainSearch) {
  // The texts put 0x0A and 0x0B side by side in many positions (they differ by one, where a borrow
  // could mark the wrong lane), and odd lengths such as 9 and 13 leave units after the last whole
  // word.
  const std::u16string texts[] = {
      u"",
      u"\n",
      u"abc\ndef\n",
      u"\x0b\x09\x0b\x09\x0b\n\x0b\x09",
      u"\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a",
      u"\x0b\x0b\x0b\x0b\x0b\x0b\x0b\x0b\x0a",
      u"\x0a\x0b\x0a\x0b\x0a\x0b\x0a\x0b\x0a",
      std::u16string(u"\xffff\x0001\xffff") + char16_t(0) + u"\x0009\x000a\x000b\x8000\x800a\x0a00",
      u"\x0b\x0b\x0b\x0b\x0b\x0b\x0b\x0b\x0b\x0b\x0b\x0b\x0b",
  };
  for (const std::u16string& text : texts) {
    for (char16_t unit : {u'\n', u'\x0b', char16_t(0), char16_t(0xffff), char16_t(0x800a)}) {
      // from runs one past the end, where every search must report no match.
      for (std::size_t from = 0; from <= text.size() + 1; ++from) {
        EXPECT_EQ(findUnit(text, unit, from), U16(text).find(unit, from))
            << "unit " << int(unit) << " from " << from << " in a text of " << text.size();
      }
    }
  }
}

// The conversions measure ASCII runs a word at a time: non-ASCII at every
// offset of a word, and runs that end exactly at a word's end.
TEST(Utf16, ConversionsRoundTripAroundWordBoundaries) {
  // Two-, three- and four-byte UTF-8 (the last a surrogate pair in UTF-16), and 0x7F, the highest
  // ASCII byte.
  const std::pair<std::string, std::u16string> pieces[] = {{"\xc3\xa9", u"\xe9"},
                                                           {"\xe6\x97\xa5", u"\x65e5"},
                                                           {"\xf0\x9f\x98\x80", u"\xd83d\xde00"},
                                                           {"\x7f", u"\x7f"}};
  for (const auto& [narrow, wide] : pieces) {
    // The piece moves across offsets 0 to 17 in a run of 17 ASCII letters, so the ASCII run before
    // it ends at every position within a word.
    for (std::size_t at = 0; at <= 17; ++at) {
      std::string text = std::string(at, 'a') + narrow + std::string(17 - at, 'b');
      std::u16string expected = std::u16string(at, u'a') + wide + std::u16string(17 - at, u'b');
      EXPECT_EQ(toUtf16(text), expected) << "at " << at;
      EXPECT_EQ(toUtf8(expected), text) << "at " << at;
    }
  }
  // Ill-formed input still becomes U+FFFD after a run of ASCII of any length.
  for (std::size_t at = 0; at <= 9; ++at) {
    EXPECT_EQ(toUtf16(std::string(at, 'a') + "\xff"), std::u16string(at, u'a') + u"\xfffd") << at;
    EXPECT_EQ(toUtf8(std::u16string(at, u'a') + u"\xd800"), std::string(at, 'a') + "\xef\xbf\xbd")
        << at;
  }
}

// A budget of three nodes cannot hold this text, so the reader falls back to a single paragraph of
// the first kFallbackLength characters as plain text, and the list after the blank line is
// dropped.
TEST(ReadBlocks, FallsBackToOneParagraphWhenTheReaderFails) {
  std::string text = std::string(12'000, 'a') + "\n\n- b";
  ReadOptions tight;
  tight.maxNodes = 3;
  json::Array blocks = readBlocks(text, tight);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(json::write(blocks[0]),
            json::write(Value::object(
                {{"type", "p"},
                 {"c", Value::array({Value::object(
                           {{"type", "text"}, {"v", std::string(kFallbackLength, 'a')}})})}})));
}

TEST(ReadBlocks, CutsLongTextsAndSaysSo) {
  // 2 MB of one-line paragraphs; the last kept line is cut in its middle.
  std::string text;
  while (text.size() < 2'000'000) text += std::string(97, 'w') + "\n\n";
  json::Array blocks = readBlocks(text);
  ASSERT_GE(blocks.size(), 2u);
  // The last block is the notice that the text was cut; every block before it is kept text.
  EXPECT_EQ(inlinePlainText(blocks.back()["c"].items()), kCutNotice);
  std::string kept;
  for (std::size_t i = 0; i + 1 < blocks.size(); ++i)
    kept += inlinePlainText(blocks[i]["c"].items());
  // Dropping the newlines from the first kMaxTextLength bytes gives what the kept paragraphs hold,
  // since blocks are joined with nothing between them.
  std::string expected = text.substr(0, kMaxTextLength);
  std::erase(expected, '\n');
  EXPECT_EQ(kept, expected);
}

// The emoji takes four UTF-8 bytes and two UTF-16 units and starts one place before the limit; it
// is dropped whole rather than split, so the first block holds only the letters.
TEST(ReadBlocks, NeverSplitsASurrogatePairAtTheCut) {
  std::string text(kMaxTextLength - 1, 'a');
  text += "😀tail";
  json::Array blocks = readBlocks(text);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(inlinePlainText(blocks[0]["c"].items()), std::string(kMaxTextLength - 1, 'a'));
}

TEST(ReadBlocks, BoundsNestingOfHostileInputs) {
  // Ten thousand quote markers nest no deeper than kMaxBlockDepth plus one quote levels.
  EXPECT_EQ(quoteDepth(readBlocks(std::string(10'000, '>') + " x")), kMaxBlockDepth + 1);

  std::string deepList;
  // Each line is indented two spaces more than the one before, so each item would nest in the
  // previous one without a bound.
  for (int i = 0; i < 2'000; ++i) deepList += std::string(2 * i, ' ') + "- item\n";
  json::Array list = readBlocks(deepList);
  int depth = 0;
  const json::Array* level = &list;
  while (!level->empty() && (*level)[0]["type"].asString() == "list") {
    ++depth;
    // Descends through the first item's children of each list until a level is not a list.
    level = &(*level)[0]["items"].items()[0]["children"].items();
  }
  EXPECT_EQ(depth, kMaxBlockDepth + 1);
  ASSERT_EQ(level->size(), 1u);
  // Past the deepest list, what remains is read as a paragraph.
  EXPECT_EQ((*level)[0]["type"].asString(), "p");
}

TEST(ReadBlocks, KeepsLongRunsOfMarkersAsText) {
  // Markers with a meaning of their own must come back as text even in a run of 100,000;
  // backslashes escape each other in pairs, so 100,000 give 50,000.
  for (char marker : {'`', '[', '!', '\\', '@', '#'}) {
    SCOPED_TRACE(std::string(1, marker));
    std::string run(100'000, marker);
    std::string expected = marker == '\\' ? std::string(50'000, '\\') : run;
    EXPECT_EQ(allPlainText(readBlocks("x " + run)), "x " + expected);
  }
  // Emphasis markers pair up into nodes; what is left of them is shown as text.
  for (char marker : {'*', '_', '~'}) {
    SCOPED_TRACE(std::string(1, marker));
    json::Array blocks = readBlocks("x " + std::string(100'000, marker));
    ASSERT_EQ(blocks.size(), 1u);
    std::string text = allPlainText(blocks);
    EXPECT_TRUE(text.starts_with("x " + std::string(1, marker)));
    EXPECT_EQ(text.find_first_not_of(marker, 2), std::string::npos);
  }
}

// Long text nodes that stand unchanged in the text come as offsets into it
// (UTF-16 units) when slices are asked for; anything else is copied as before.
TEST(ReadBlocks, AnswersLongUnchangedTextsAsOffsets) {
  // Forty letters count as long enough to be given as a slice; five do not.
  const std::string forty(40, 'w');
  struct Case {
    const char* name;
    std::string text;
    std::string nodes;  // the blocks, as JSON
    std::size_t slices;
  };
  // Offsets count UTF-16 units from the text's start: "😀 é " takes 2+1+1+1 = 5 units, so that run
  // is 45 long from 0; after "**" the run starts at 2, and after an escaping backslash at 1.
  const Case cases[] = {
      {"a long line", forty, R"([{"type":"p","c":[{"type":"text","at":0,"n":40}]}])", 1},
      {"a short line", "short", R"([{"type":"p","c":[{"type":"text","v":"short"}]}])", 0},
      {"offsets count UTF-16 units", "😀 é " + forty,
       R"([{"type":"p","c":[{"type":"text","at":0,"n":45}]}])", 1},
      {"inside emphasis", "**" + forty + "**",
       R"([{"type":"p","c":[{"type":"strong","c":[{"type":"text","at":2,"n":40}]}]}])", 1},
      {"an escaped character starts a stretch", "\\*" + forty,
       R"([{"type":"p","c":[{"type":"text","at":1,"n":41}]}])", 1},
      {"an escape inside breaks the stretch", forty + "\\*" + forty,
       R"([{"type":"p","c":[{"type":"text","v":")" + forty + "*" + forty + R"("}]}])", 0},
      {"lines joined with a blank", forty + "\n" + forty,
       R"([{"type":"p","c":[{"type":"text","v":")" + forty + " " + forty + R"("}]}])", 0},
      {"the text of a refused link joins the stretch around it", "[" + forty + "](ftp://x)",
       R"([{"type":"p","c":[{"type":"text","at":1,"n":40}]}])", 1},
      {"line ends that are changed give no offsets", "x\r\n" + forty,
       R"([{"type":"p","c":[{"type":"text","v":"x )" + forty + R"("}]}])", 0},
      {"a quoted line", "> " + forty,
       R"([{"type":"quote","c":[{"type":"p","c":[{"type":"text","at":2,"n":40}]}]}])", 1},
      {"a list item", "- " + forty,
       R"([{"type":"list","ordered":false,"start":1,"items":[{"checked":null,"c":[{"type":"text","at":2,"n":40}],"children":[],"line":0}]}])",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting at 99 means a reader that never writes the count fails the check, even where zero
    // is expected.
    std::size_t slices = 99;
    ReadOptions options;
    options.slices = &slices;
    EXPECT_EQ(json::write(Value(readBlocks(c.text, options))), c.nodes);
    EXPECT_EQ(slices, c.slices);
    // Without slices asked for, every text is copied.
    EXPECT_EQ(json::write(Value(readBlocks(c.text))).find("\"at\""), std::string::npos);
  }
}

TEST(ReadBlocks, ReadsIllFormedUtf8WithReplacementCharacters) {
  // 0xFF and 0xFE are never valid UTF-8 and the final 0xC3 lacks its continuation byte; each
  // becomes one U+FFFD.
  json::Array blocks = readBlocks("a\xff\xfe b\xc3");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(allPlainText(blocks), "a\xEF\xBF\xBD\xEF\xBF\xBD b\xEF\xBF\xBD");
}

// Web schemes pass as external and in-app "#/" routes and mailto as internal; the scheme matches
// ignoring case and surrounding blanks are trimmed, while other schemes, a tab inside a scheme,
// "#" without "/", a scheme-relative address and the empty string are refused.
TEST(AcceptAddress, AcceptsOnlyWorkspaceWebAndMailAddresses) {
  struct Case {
    const char* text;
    std::optional<Address> expected;
  };
  const Case cases[] = {
      {" https://x.example ", Address{"https://x.example", true}},
      {"HTTP:x", Address{"HTTP:x", true}},
      {"#/notes/a", Address{"#/notes/a", false}},
      {"mailTo:a@b.c", Address{"mailTo:a@b.c", false}},
      {"javascript:alert(1)", std::nullopt},
      {" java\tscript:x", std::nullopt},
      {"data:text/html,x", std::nullopt},
      {"#notes", std::nullopt},
      {"//evil.example", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<Address> got = acceptAddress(c.text);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_EQ(got->href, c.expected->href);
      EXPECT_EQ(got->external, c.expected->external);
    }
  }
}

// The wiki link and the mention each yield one key, given as "page:" or "person:" with the name
// lower-cased; text in backticks yields none, so two keys are asked for. An empty resolver leaves
// the target unresolved.
TEST(ExtractRefs, AsksTheResolverForEveryKey) {
  std::vector<std::string> asked;
  RefResolver resolve = [&](std::string_view key) -> std::optional<std::string> {
    asked.emplace_back(key);
    if (key == "page:plan") return std::string("note:01");
    return std::nullopt;
  };
  std::vector<ResolvedRef> refs = extractRefs("[[Plan]] and @ana `#code`", resolve);
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0].target, std::optional<std::string>("note:01"));
  EXPECT_EQ(refs[1].target, std::nullopt);
  EXPECT_EQ(asked, (std::vector<std::string>{"page:plan", "person:ana"}));
  EXPECT_EQ(extractRefs("@ana", RefResolver())[0].target, std::nullopt);
}

}  // namespace
}  // namespace folian::documents
