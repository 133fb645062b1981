/*
 * Tests base64 against known vectors and malformed text, the authenticated-data string, and the
 * written envelope with its round trip. It also tests the size limit counted in UTF-16 units. A
 * table of documents in both formats checks checkPlaintext and records::loadDocument together.
 * Helpers build version-1 item documents as JSON text. parseOrDie records a failure and returns a
 * default Value when text does not parse.
 */
#include "folian/vault/envelope.h"

#include <gtest/gtest.h>

#include "folian/records/document.h"

namespace folian::vault {
namespace {

json::Value parseOrDie(const std::string& text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << text.substr(0, 200);
  return v.ok() ? *v : json::Value();
}

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  // The "foobar" prefixes cover every padding length; the last input's encoding uses both '+' and
  // '/'.
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff\xbf", "+/+/"},
  };
  for (const auto& [bytes, text] : vectors) {
    EXPECT_EQ(base64Encode(bytes), text);
    auto decoded = base64Decode(text);
    ASSERT_TRUE(decoded.ok()) << text;
    EXPECT_EQ(*decoded, bytes);
  }
  std::string every;
  for (int i = 0; i < 256; ++i) every += static_cast<char>(i);
  // Dropping 0 to 3 leading bytes from all 256 byte values gives lengths 256, 255, 254 and 253.
  // These cover every remainder mod 3, so every padding case meets every byte value.
  for (std::size_t cut = 0; cut < 4; ++cut) {
    std::string bytes = every.substr(cut);
    EXPECT_EQ(*base64Decode(base64Encode(bytes)), bytes);
  }
}

TEST(Base64, RefusesTextThatIsNotStandardBase64) {
  // Each text breaks one rule: a length not a multiple of four, padding inside the text, padding
  // only, a trailing newline or space, or the URL-safe '-' and '_'.
  for (const char* text :
       {"Zg", "Zg=", "Zm9vY", "Zg==Zg==", "Z===", "====", "Zm9v\n", "Zm-v", "Zm_v", "Zm9v "}) {
    auto decoded = base64Decode(text);
    ASSERT_FALSE(decoded.ok()) << text;
    EXPECT_EQ(decoded.error().message, "The text is not correctly encoded base64.");
  }
}

TEST(Envelope, AuthenticatedDataJoinsTheSixFields) {
  // The iteration count sits in decimal between the KDF name and the salt text, and kind sits
  // after the two fixed words.
  EXPECT_EQ(envelopeAad("folian", "AAECAwQFBgcICQoLDA0ODw=="),
            "quarn-vault:envelope-1:folian:PBKDF2-SHA256:600000:AAECAwQFBgcICQoLDA0ODw==");
}

TEST(Envelope, WritesSevenFieldsInOrderAndReadsThemBack) {
  // 16 and 12 bytes are the salt and iv sizes the parser requires, and 40 ciphertext bytes exceed
  // the tag minimum.
  std::string salt(16, '\x01'), iv(12, '\x02'), ciphertext(40, '\xfe');
  std::string text = writeEnvelope("folian", base64Encode(salt), iv, ciphertext);
  EXPECT_EQ(text, R"({"version":1,"app":"folian","kdf":"PBKDF2-SHA256","iterations":600000,)"
                  R"("salt":"AQEBAQEBAQEBAQEBAQEBAQ==","iv":"AgICAgICAgICAgIC","ciphertext":")" +
                      base64Encode(ciphertext) + R"("})");
  auto parsed = parseEnvelope(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(parsed->app, "folian");
  EXPECT_EQ(parsed->saltText, base64Encode(salt));
  EXPECT_EQ(parsed->salt, salt);
  EXPECT_EQ(parsed->iv, iv);
  EXPECT_EQ(parsed->ciphertext, ciphertext);
}

// Sizes are UTF-16 code units: a text of more bytes than the limit passes
// the size check when its characters need fewer units.
TEST(Envelope, RefusesTextOver96MiB) {
  std::string valid = writeEnvelope("folian", base64Encode(std::string(16, 'a')),
                                    std::string(12, 'b'), std::string(16, 'c'));
  // JSON allows spaces after the value, and ASCII spaces are one byte and one unit each, so the
  // text reaches the limit exactly. One more space makes it fail.
  std::string exact = valid + std::string(kMaxEnvelopeChars - valid.size(), ' ');
  EXPECT_TRUE(parseEnvelope(exact).ok());
  exact += ' ';
  EXPECT_EQ(parseEnvelope(exact).error().message, "Backup exceeds 96 MiB");

  // Each é is two bytes but one unit, so the bytes exceed the limit while the units stay near half
  // of it. The text passes the size check and is refused only for its extra "note" name.
  std::string wide = valid;
  // Drops the closing brace so another member can follow.
  wide.pop_back();
  wide += R"(,"note":")";
  while (wide.size() < kMaxEnvelopeChars + 10) wide += "\xc3\xa9";  // é: two bytes, one unit
  wide += "\"}";
  EXPECT_EQ(parseEnvelope(wide).error().message, "Unexpected backup fields");
}

// more goes in before the closing brace and must begin with a comma.
std::string item(const std::string& id, const std::string& more = "") {
  return R"({"id":")" + id +
         R"(","done":false,"title":"Passport","body":"","date":"","end":"","folder":"","updated":"2026-01-01T10:00:00Z")" +
         more + "}";
}

std::string legacy(const std::string& items) { return R"({"version":1,"items":[)" + items + "]}"; }

std::string items(int n) {
  std::string out;
  // Puts a comma before every item but the first.
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + item("i" + std::to_string(i));
  return out;
}

TEST(CheckPlaintext, ChecksEachVersionByItsOwnRules) {
  // Appends name and value after the item's other members; for a name already present, this is a
  // second occurrence of it.
  auto field = [](const std::string& name, const std::string& value) {
    return legacy(
        R"({"id":"a","done":true,"title":"T","body":"","date":"","end":"","folder":"","updated":"2026-01-01",)"
        R"(")" +
        name + R"(":)" + value + "}");
  };
  std::string astral500, astral501;
  // Each of these four-byte characters takes two UTF-16 units, so 500 of them make 1000 units and
  // 501 make 1002. The title limit therefore counts units, not characters or bytes.
  for (int i = 0; i < 500; ++i) astral500 += "\xf0\x9f\x94\x91";  // one key: two UTF-16 units
  astral501 = astral500 + "\xf0\x9f\x94\x91";
  struct Case {
    const char* name;
    std::string doc;
    std::string message;
  };
  // Only the number 2 selects the current-format checks. No version, version 3 and non-objects all
  // go through the version-1 rules, which report "Invalid vault".
  const Case cases[] = {
      {"a current document", json::write(records::newVaultDocument()), ""},
      {"a current document failing its own checks",
       R"({"version":2,"recs":[{"id":"x:1","type":"mark","slug":"s"},{"id":"x:1","type":"mark","slug":"s"}],)"
       R"("bodies":[],"activity":[],"meta":{"schemaVersion":4},"prefs":{}})",
       "Invalid record"},
      {"an older document", legacy(item("a") + "," + item("b")), ""},
      {"version 3 is checked as version 1", R"({"version":3,"items":[]})", "Invalid vault"},
      {"no version", R"({"items":[]})", "Invalid vault"},
      {"not an object", "[]", "Invalid vault"},
      {"10000 items", legacy(items(10000)), ""},
      {"10001 items", legacy(items(10001)), "Invalid vault"},
      {"an empty id", legacy(item("")), "Invalid item"},
      {"an id seen before", legacy(item("a") + "," + item("a")), "Invalid item"},
      {"done as text", field("done", R"("no")"), "Invalid item"},
      {"a title of 1000 units", field("title", "\"" + astral500 + "\""), ""},
      {"a title of 1002 units", field("title", "\"" + astral501 + "\""), "Invalid field"},
      {"a body of 500000 units", field("body", "\"" + std::string(500000, 'x') + "\""), ""},
      {"a body of 500001 units", field("body", "\"" + std::string(500001, 'x') + "\""),
       "Invalid field"},
      {"a folder that is no text", field("folder", "null"), "Invalid field"},
      // Every item's id and done are checked before any item's fields.
      {"a bad field before a repeated id", legacy(item("a", R"(,"end":7)") + "," + item("a")),
       "Invalid item"},
      {"a blank title", field("title", R"(" \t ")"), "Invalid item"},
      {"an unreadable moment", field("updated", R"("last Tuesday")"), "Invalid item"},
  };
  // An empty message means the document is accepted; checkPlaintext and loadDocument must agree on
  // every case.
  for (const Case& c : cases) {
    json::Value doc = parseOrDie(c.doc);
    auto problem = checkPlaintext(doc);
    EXPECT_EQ(problem ? problem->message : "", c.message) << c.name;
    // Loading runs the same checks before it converts anything.
    auto loaded = records::loadDocument(doc);
    EXPECT_EQ(loaded.ok() ? "" : loaded.error().message, c.message) << c.name;
  }
}

}  // namespace
}  // namespace folian::vault
