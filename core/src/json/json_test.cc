/*
 * Tests the JSON parser and writer on round trips, string escapes, malformed input, depth limits
 * and duplicate keys, then checks how Values share, copy, assign and answer accessors of another
 * kind. Parsed texts are compared with their exact written texts, so each case also fixes the
 * output format byte for byte.
 */
#include "folian/json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folian::json {
namespace {

TEST(Json, RoundTripsKeepingFieldOrder) {
  // Each text is paired by index with its written form below, so both arrays must keep the same
  // length and order.
  const char* texts[] = {
      R"({"z":1,"a":[true,false,null],"m":{"y":"č\"\\\n","b":-2.5}})",
      R"([])",
      R"({})",
      R"("plain")",
      R"(0)",
      R"([1e+21,0.1,-0,9007199254740993])",
      R"([1.0000000000000002e64,123456789012345678901234567890,5e-324])",
  };
  // Numbers come back normalized: 1e+21 loses its plus, -0 is written as 0, 9007199254740993 reads
  // as the nearest double 9007199254740992, and the 30-digit integer lies past 2^53 so it is
  // written in exponent form, while 5e-324 survives unchanged.
  const char* written[] = {
      R"({"z":1,"a":[true,false,null],"m":{"y":"č\"\\\n","b":-2.5}})",
      R"([])",
      R"({})",
      R"("plain")",
      R"(0)",
      R"([1e21,0.1,0,9007199254740992])",
      R"([1.0000000000000002e64,1.2345678901234568e29,5e-324])",
  };
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    auto v = parse(texts[i]);
    ASSERT_TRUE(v.ok()) << texts[i] << ": " << v.error().message;
    EXPECT_EQ(write(*v), written[i]);
  }
}

// Strings and keys are written with the short escapes where JSON has them,
// \u00XX in upper-case hex for other control characters, and every other
// character as it is, including "/", DEL and non-ASCII text.
TEST(Json, WritesStringsWithTheShortestEscapes) {
  struct Case {
    std::string text;
    std::string written;
  };
  // Each case is checked as a value, as an object key and parsed back again, so every escape must
  // read back to the original bytes.
  const std::vector<Case> cases = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"\"quoted\" \\ back", R"("\"quoted\" \\ back")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0\x01\x0b\x1f", 4), R"("\u0000\u0001\u000B\u001F")"},
      {"a/b \x7f é 😀", "\"a/b \x7f é 😀\""},
      {"\n", R"("\n")"},
      {"end\\", R"("end\\")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(write(Value(c.text)), c.written) << c.written;
    EXPECT_EQ(write(Value::object({{c.text, 1}})), "{" + c.written + ":1}") << c.written;
    auto back = parse(c.written);
    ASSERT_TRUE(back.ok()) << c.written;
    EXPECT_EQ(back->asString(), c.text) << c.written;
  }
}

TEST(Json, RefusesWhatIsNotOneWellFormedValue) {
  // Covers empty input, trailing content, invalid UTF-8, raw control characters and zero bytes in
  // several places, which the reader could otherwise take for the end of the text.
  const std::string bad[] = {
      "",
      "   ",
      "{",
      "{\"a\":1,}",
      "[1] 2",
      "NaN",
      "\"\xC3\x28\"",         // invalid UTF-8 inside a string
      "\"a\x01\"",            // raw control character
      std::string("\"a\0\"", 4),
      std::string("{}\0{\"more\":1}", 14),  // a zero byte after a whole value
      std::string("1\0", 2),
      "'single'",
  };
  for (const std::string& text : bad) {
    auto v = parse(text);
    ASSERT_FALSE(v.ok()) << text;
    EXPECT_EQ(v.error().code, ErrorCode::invalid);
    // Nothing a failed parse left half-built reaches the next one.
    auto next = parse(R"({"k":[1,"two"]})");
    ASSERT_TRUE(next.ok()) << text;
    EXPECT_EQ(write(*next), R"({"k":[1,"two"]})") << text;
  }
}

TEST(Json, LimitsNestingWithoutRecursion) {
  // A million opening brackets must fail with the depth message rather than use up the call stack.
  std::string deep(1'000'000, '[');
  auto v = parse(deep);
  ASSERT_FALSE(v.ok());
  EXPECT_NE(v.error().message.find("nested"), std::string::npos);

  std::string ok = std::string(10, '[') + std::string(10, ']');
  // The limit counts levels: exactly 10 nested arrays pass and 11 fail.
  EXPECT_TRUE(parse(ok, ParseLimits{10}).ok());
  EXPECT_FALSE(parse("[" + ok + "]", ParseLimits{10}).ok());
}

TEST(Json, DuplicateKeysKeepTheFirstPlaceAndTheLastValue) {
  auto small = parse(R"({"a":1,"b":2,"a":3})");
  ASSERT_TRUE(small.ok());
  EXPECT_EQ(write(*small), R"({"a":3,"b":2})");

  std::string big = "{";
  // 40 keys plus a repeated k5 give 41 members; the repeat shares its key's bit, so dedupe must
  // take its slower map path.
  for (int i = 0; i < 40; ++i) big += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  big += "\"k5\":\"last\"}";
  auto v = parse(big);
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->size(), 40u);
  EXPECT_EQ((*v)["k5"].asString(), "last");
  // The duplicate keeps the first k5's place at index 5 rather than moving to the end.
  EXPECT_EQ(v->members()[5].first, "k5");
}

TEST(Json, ValuesShareTheirContents) {
  Value inner = Value::object({{"x", 1}});
  Value a = Value::array({inner, "s"});
  Value copy = a;
  // sameAs is identity: a copy shares its contents, while an equal object built anew is only
  // deepEqual.
  EXPECT_TRUE(copy.sameAs(a));
  EXPECT_TRUE(a.items()[0].sameAs(inner));
  EXPECT_FALSE(Value::object({{"x", 1}}).sameAs(inner));
  EXPECT_TRUE(deepEqual(Value::object({{"x", 1}}), inner));
}

// Short texts live inside the value and longer ones are shared: copies,
// moves and assignments between every kind keep each value's contents,
// including assigning a value part of itself.
TEST(Json, CopiesMovesAndAssignmentsKeepContentsAcrossKinds) {
  const std::string shortText = "abc";
  const std::string longText(100, 'x');
  // Seven kinds, each assigned over every other by copy and by move, give 49 pairs.
  std::vector<Value> kinds = {Value(), Value(true), Value(2.5), Value(shortText), Value(longText),
                              Value::array({1, "two"}), Value::object({{"k", longText}})};
  for (const Value& from : kinds) {
    for (const Value& to : kinds) {
      Value target = to;
      target = from;
      EXPECT_TRUE(deepEqual(target, from)) << write(from) << " over " << write(to);
      Value moved = from;
      Value other = to;
      other = std::move(moved);
      EXPECT_TRUE(deepEqual(other, from)) << write(from) << " moved over " << write(to);
    }
  }
  Value self = Value(longText);
  const Value& alias = self;
  // Assigning a value from a reference to itself must keep its long text.
  self = alias;
  EXPECT_EQ(self.asString(), longText);

  Value nested = Value::object({{"inner", Value::object({{"s", shortText}})}});
  nested = nested["inner"];  // the source lives inside the target
  EXPECT_EQ(write(nested), R"({"s":"abc"})");
  nested = nested["s"];
  EXPECT_EQ(nested.asString(), shortText);

  // Short texts are held inline and compared by value, long ones only by their shared pointer.
  EXPECT_TRUE(Value(shortText).sameAs(Value("abc")));
  EXPECT_FALSE(Value(shortText).sameAs(Value("abd")));
  EXPECT_FALSE(Value(longText).sameAs(Value(longText)));  // equal, but not shared
  Value shared(longText);
  EXPECT_TRUE(Value(shared).sameAs(shared));
}

TEST(Json, AccessorsOfTheWrongKindAreNeutral) {
  Value n = 5;
  // Accessors of another kind return empty defaults instead of failing.
  EXPECT_EQ(n.asString(), "");
  EXPECT_TRUE(n.items().empty());
  EXPECT_EQ(n.find("a"), nullptr);
  EXPECT_TRUE(n["a"].isNull());
  EXPECT_EQ(Value("x").asNumber(), 0);
}

TEST(Json, NonFiniteNumbersAreWrittenAsNull) {
  // Infinity and NaN have no JSON form and are written as null.
  EXPECT_EQ(write(Value::array({Value(1.0 / 0.0), Value(0.0 / 0.0)})), "[null,null]");
}

}  // namespace
}  // namespace folian::json
