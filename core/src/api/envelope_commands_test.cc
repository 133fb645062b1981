// The byte-level envelope and document calls of a session, as the
// WebAssembly module exposes them.
#include <gtest/gtest.h>

#include "folian/api.h"
#include "folian/json.h"
#include "folian/vault/envelope.h"

namespace folian::api {
namespace {

using Part = Session::EnvelopePart;

// Returns error.message from a response. A response that is not JSON is returned with a prefix, so
// a failing check shows it.
std::string messageOf(const std::string& response) {
  auto v = json::parse(response);
  return v.ok() ? (*v)["error"]["message"].asString() : "not JSON: " + response;
}

TEST(SessionEnvelope, KeepsTheDecodedPartsOfTheLastEnvelopeThatPassed) {
  Session session;
  // Before any parse no envelope is kept.
  EXPECT_FALSE(session.envelopeBytes(Part::ciphertext));
  std::string salt(16, 's'), iv(12, 'i'), ciphertext(100, 'c');
  // The salt goes in as base64 text and the iv and ciphertext as raw bytes; parsing the written
  // text must give back the raw bytes.
  std::string text = session.writeEnvelopeBytes(vault::base64Encode(salt), iv, ciphertext);
  auto answer = json::parse(session.parseEnvelopeBytes(text));
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ((*answer)["envelope"]["ciphertextBytes"].asNumber(), 100);
  EXPECT_EQ(session.envelopeBytes(Part::salt), salt);
  EXPECT_EQ(session.envelopeBytes(Part::iv), iv);
  EXPECT_EQ(session.envelopeBytes(Part::ciphertext), ciphertext);

  // Dropping the last byte makes the text invalid JSON. Only the first 14 characters of the
  // message are compared.
  EXPECT_EQ(messageOf(session.parseEnvelopeBytes(text.substr(0, text.size() - 1))).substr(0, 14),
            "Not valid JSON");
  // The failed parse dropped the earlier envelope as well as refusing the new text.
  EXPECT_FALSE(session.envelopeBytes(Part::salt));
  EXPECT_FALSE(session.envelopeBytes(Part::ciphertext));
}

// A version-1 document padded with white space to an exact size.
std::string legacyOfSize(std::size_t size) {
  // The document is padded with spaces up to `size`. `size` must be at least the document's
  // length, or the subtraction wraps around.
  std::string doc =
      R"({"version":1,"items":[{"id":"a","done":false,"title":"Passport","body":"","date":"","end":"",)"
      R"("folder":"","updated":"2026-01-01T10:00:00Z"}]})";
  return doc + std::string(size - doc.size(), ' ');
}

TEST(SessionEnvelope, LoadsPlaintextUpTo64MiB) {
  Session session;
  // A plaintext of exactly kMaxPlaintextBytes is accepted, and one byte more is refused.
  std::string loaded = session.loadDocumentBytes(legacyOfSize(vault::kMaxPlaintextBytes));
  auto answer = json::parse(loaded);
  ASSERT_TRUE(answer.ok()) << loaded;
  ASSERT_TRUE((*answer)["ok"].asBool()) << loaded;
  EXPECT_EQ((*answer)["source"].asNumber(), 1);

  EXPECT_EQ(messageOf(session.loadDocumentBytes(legacyOfSize(vault::kMaxPlaintextBytes + 1))),
            "Decrypted vault exceeds 64 MiB");
  // An item whose "done" is a number is refused as an invalid item.
  EXPECT_EQ(messageOf(session.loadDocumentBytes(R"({"version":1,"items":[{"id":"a","done":1}]})")),
            "Invalid item");
  // Refusals leave the loaded vault in place.
  EXPECT_EQ(session.call(R"({"cmd":"state.info"})"),
            R"({"ok":true,"value":)" + json::write((*answer)["value"]) + "}");
}

}  // namespace
}  // namespace folian::api
