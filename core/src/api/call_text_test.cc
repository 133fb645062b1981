// A call whose text argument arrives as UTF-8 bytes beside the request, as
// the WebAssembly module's folian_call_text passes a note's text.
#include <gtest/gtest.h>

#include "folian/api.h"
#include "folian/json.h"
#include "folian/records/hash.h"

namespace folian::api {
namespace {

// Parses a session response. A parse failure is reported as a non-fatal test failure that shows
// the raw text, and a default Value is returned so that the caller's lookups still run instead of
// crashing.
json::Value answerOf(const std::string& response) {
  auto v = json::parse(response);
  EXPECT_TRUE(v.ok()) << response;
  return v.ok() ? *v : json::Value();
}

// The answer's body change, or null.
const json::Value* bodyChangeOf(const json::Value& answer) {
  // Walks result.changes in order and returns the first change whose kind is "body". The pointer
  // refers into `answer`, so it is valid only while that value lives.
  for (const json::Value& c : answer["result"]["changes"].items())
    if (c["kind"].asString() == "body") return &c;
  return nullptr;
}

// Wraps callWithTextInto, which fills a caller-supplied string, so that tests can use the response
// as a return value.
std::string withText(Session& session, std::string_view request, std::string_view text) {
  std::string out;
  session.callWithTextInto(request, text, out);
  return out;
}

// An op request whose textArg names "body", so the text bytes passed beside it become the call's
// body argument and args carries only the id. bodyTexts false keeps the text out of the answer's
// changes, which is why the first test expects a body change with only kind, id and hash.
constexpr std::string_view kSetBody =
    R"({"cmd":"op","textArg":"body","bodyTexts":false,"call":{"opId":"t2","op":"body.set",)"
    R"("args":{"id":"note:a"},"at":"2026-12-15T10:00:00","actor":{"who":"tamsel"}}})";

class CallText : public ::testing::Test {
 protected:
  // Every test starts from a fresh document holding one note created by a plain op. An ASSERT
  // failure here stops the test before its body runs.
  void SetUp() override {
    ASSERT_TRUE(answerOf(session.call(R"({"cmd":"doc.new"})"))["ok"].asBool());
    ASSERT_TRUE(answerOf(session.call(
        R"({"cmd":"op","call":{"opId":"t1","op":"page.create","args":{"type":"note","id":"note:a","title":"A"},)"
        R"("at":"2026-12-15T09:00:00","actor":{"who":"tamsel"}}})"))["ok"]
                    .asBool());
    // The created note's body is its title as a heading followed by a blank line. Tests compare
    // against `initial` to show that a refused or undone call left the note unchanged.
    initial = text();
    ASSERT_EQ(initial, "# A\n\n");
  }
  // Reads the note's current body through body.get, so the check does not depend on the answer of
  // the call under test.
  std::string text() {
    return answerOf(session.call(R"({"cmd":"body.get","id":"note:a"})"))["value"]["text"]
        .asString();
  }
  Session session;
  std::string initial;
};

TEST_F(CallText, StoresTheBytesAsTheNamedArgumentWithoutJsonEscapes) {
  // Quotes, a backslash, a tab, a control character and letters beyond ASCII
  // would all need escapes inside a JSON request.
  const std::string text =
      "# A\n\n\"quoted\" \\ back\tslash \x01 \xC5\xA1\xC4\x8D\xC5\xBE \xE2\x80\xA6";
  // The raw bytes go beside the request and are never placed inside the JSON, so none of them
  // needs escaping.
  json::Value answer = answerOf(withText(session, kSetBody, text));
  ASSERT_TRUE(answer["ok"].asBool()) << json::write(answer);
  const json::Value* body = bodyChangeOf(answer);
  ASSERT_NE(body, nullptr) << json::write(answer);
  // With bodyTexts false the written change has exactly these three members in this order. Its
  // hash equals the blob hash of the raw bytes, which shows they were stored without any escaping.
  EXPECT_EQ(json::write(*body),
            R"({"kind":"body","id":"note:a","hash":")" + records::blobHash(text) + R"("})");

  // `this->` is needed because the local `text` hides the fixture's text() method.
  EXPECT_EQ(this->text(), text);

  // The text left the answer but not the journal: undo brings back the first text.
  json::Value undone = answerOf(session.call(
      R"({"cmd":"op","call":{"opId":"t3","op":"undo","args":{"txId":"t2"},"at":"2026-12-15T10:05:00",)"
      R"("actor":{"who":"tamsel"}}})"));
  // Undo by txId t2 succeeds because the op's result was recorded in the session's journal, which
  // still holds the body text left out of the answer.
  ASSERT_TRUE(undone["ok"].asBool()) << json::write(undone);
  EXPECT_EQ(this->text(), initial);
}

// The hash a save answers is the base the next save is checked against: a
// save made on it is taken, one made on the text before it is a conflict.
TEST_F(CallText, AnswersTheSavedTextsHashAsTheNextBase) {
  // Prepares a body.set against `base` with the body passed as text bytes. Only when prepare
  // succeeds does it commit under the opId used as txId; a refused prepare is returned as it is.
  auto save = [this](const std::string& base, const std::string& body, const char* opId) {
    std::string request = R"({"cmd":"op.prepare","textArg":"body","bodyTexts":false,"call":{"opId":")" +
                          std::string(opId) + R"(","op":"body.set","args":{"id":"note:a","base":")" + base +
                          R"("},"at":"2026-12-15T10:00:00","actor":{"who":"tamsel"}}})";
    json::Value answer = answerOf(withText(session, request, body));
    if (answer["ok"].asBool()) {
      json::Value committed = answerOf(session.call(R"({"cmd":"op.commit","txId":")" + std::string(opId) + R"("})"));
      EXPECT_TRUE(committed["ok"].asBool()) << json::write(committed);
    }
    return answer;
  };
  // The first base is the hash of the note's starting text, which matches the note, so this save
  // is taken.
  json::Value first = save(records::blobHash(initial), "# A\n\nFirst \xC5\xA1", "s1");
  ASSERT_TRUE(first["ok"].asBool()) << json::write(first);
  const json::Value* change = bodyChangeOf(first);
  ASSERT_NE(change, nullptr) << json::write(first);
  const std::string hash = (*change)["hash"].asString();
  EXPECT_EQ(hash, records::blobHash("# A\n\nFirst \xC5\xA1"));

  // This save is based on the hash of the first save, which is now the note's text, so it is
  // accepted.
  json::Value second = save(hash, "# A\n\nSecond", "s2");
  ASSERT_TRUE(second["ok"].asBool()) << json::write(second);

  // This reuses the first save's hash after the second save has replaced that text. The base is
  // stale, so prepare is refused and nothing is committed.
  json::Value stale = save(hash, "# A\n\nThird", "s3");
  EXPECT_EQ(stale["error"]["code"].asString(), "conflict");
  EXPECT_EQ(stale["error"]["message"].asString(),
            "This note changed while you were editing. Your draft is still available.");
  // The conflict wrote nothing, so the note still holds the second save.
  EXPECT_EQ(text(), "# A\n\nSecond");
}

TEST_F(CallText, RefusesWhatCannotBeCalled) {
  struct Case {
    const char* name;
    std::string request;
    std::string text;
    const char* message;
    const char* field;
  };
  // Each case fails a different check, and the expected field shows which check ran. For "[1]" the
  // request is not an object, so reading textArg fails first.
  const Case cases[] = {
      {"ill-formed UTF-8", std::string(kSetBody), "caf\xC3", "The text is not valid UTF-8.",
       "text"},
      {"no textArg", R"({"cmd":"op","call":{"op":"body.set","args":{"id":"note:a"}}})", "x",
       "The field “textArg” must be the name of an argument.", "textArg"},
      {"an empty textArg", R"({"cmd":"op","textArg":"","call":{"op":"body.set","args":{}}})", "x",
       "The field “textArg” must be the name of an argument.", "textArg"},
      {"a call without args", R"({"cmd":"op","textArg":"body","call":{"op":"body.set"}})", "x",
       "The field “call” must be a call with its args.", "call"},
      {"a request that is no object", "[1]", "x",
       "The field “textArg” must be the name of an argument.", "textArg"},
  };
  // Every refusal must carry code "invalid", the expected message and the name of the offending
  // field.
  for (const Case& c : cases) {
    json::Value answer = answerOf(withText(session, c.request, c.text));
    EXPECT_FALSE(answer["ok"].asBool()) << c.name;
    EXPECT_EQ(answer["error"]["code"].asString(), "invalid") << c.name;
    EXPECT_EQ(answer["error"]["message"].asString(), c.message) << c.name;
    EXPECT_EQ(answer["error"]["field"].asString(), c.field) << c.name;
  }
  // Nothing was written: the note keeps its first text.
  EXPECT_EQ(text(), initial);
}

}  // namespace
}  // namespace folian::api
