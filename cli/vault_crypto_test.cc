/*
 * Tests the CLI's vault cryptography against committed vectors and against itself. It covers exact
 * reproduction of known envelopes, a fresh IV for each seal, authentication of the salt text, the
 * 64 MiB plaintext limit, and the passphrase length rule counted in UTF-16 units.
 */
#include "vault_crypto.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "folian/json.h"

namespace folian::cli {
namespace {

// Reads envelope.json from the vectors directory. When the file does not parse, the failure is
// recorded and an empty json::Value is returned in place of the vectors.
json::Value vectors() {
  std::ifstream in(std::string(FOLIAN_VECTORS_DIR) + "/envelope.json", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  auto file = json::parse(ss.str());
  EXPECT_TRUE(file.ok());
  return file.ok() ? (*file)["vectors"] : json::Value();
}

// The committed vectors were made by an independent implementation; the
// front end's tests reproduce the same texts with Web Crypto.
TEST(VaultCrypto, ReproducesAndOpensTheCommittedVectors) {
  const json::Value file = vectors();
  const json::Array& all = file.items();
  ASSERT_GE(all.size(), 3u);
  for (const json::Value& v : all) {
    SCOPED_TRACE(v["name"].asString());
    const std::string& document = v["document"].asString();
    auto doc = json::parse(document);
    ASSERT_TRUE(doc.ok());
    EXPECT_FALSE(vault::checkPlaintext(*doc));
    EXPECT_EQ(json::write(*doc), document);  // what `backup seal` seals

    auto key = deriveVaultKey(v["passphrase"].asString(), v["salt"].asString());
    ASSERT_TRUE(key.ok());
    auto iv = vault::base64Decode(v["iv"].asString());
    ASSERT_TRUE(iv.ok());
    // With the vector's IV instead of a random one, sealing must reproduce the committed envelope
    // text exactly. This pins key derivation, associated data and encoding together.
    auto sealed = sealPlaintextWith(document, *key, *iv);
    ASSERT_TRUE(sealed.ok()) << sealed.error().message;
    EXPECT_EQ(*sealed, v["envelope"].asString());

    auto envelope = vault::parseEnvelope(v["envelope"].asString());
    ASSERT_TRUE(envelope.ok()) << envelope.error().message;
    auto opened = openEnvelope(*envelope, *key);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    EXPECT_EQ(*opened, document);
  }
}

// The key is made once for the suite and kept on the heap. VaultKey has no default constructor and
// no move assignment, so a static member could not be filled in later.
class SealedVault : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto made = newVaultKey(kPassphrase);
    ASSERT_TRUE(made.ok());
    key_ = new VaultKey(std::move(made).value());
  }
  static void TearDownTestSuite() {
    delete key_;
    key_ = nullptr;
  }
  // Returns the plaintext on success and the error message otherwise, prefixed with “parse: ” when
  // the envelope itself is refused, so tests compare a single string.
  static std::string open(const std::string& text, const VaultKey& key) {
    auto envelope = vault::parseEnvelope(text);
    if (!envelope) return "parse: " + envelope.error().message;
    auto plaintext = openEnvelope(*envelope, key);
    return plaintext ? *plaintext : plaintext.error().message;
  }
  static constexpr const char* kPassphrase = "fourteen chars";
  static constexpr const char* kDocument = R"({"version":1,"items":[]})";
  static VaultKey* key_;
};
VaultKey* SealedVault::key_ = nullptr;

TEST_F(SealedVault, EverySealDrawsAFreshIv) {
  auto first = sealPlaintext(kDocument, *key_);
  auto second = sealPlaintext(kDocument, *key_);
  ASSERT_TRUE(first.ok() && second.ok());
  auto a = vault::parseEnvelope(*first);
  auto b = vault::parseEnvelope(*second);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->saltText, key_->salt());
  EXPECT_EQ(b->saltText, key_->salt());
  EXPECT_NE(a->iv, b->iv);
  EXPECT_NE(a->ciphertext, b->ciphertext);
  EXPECT_EQ(open(*first, *key_), kDocument);
  EXPECT_EQ(open(*second, *key_), kDocument);
}

TEST_F(SealedVault, ASaltChangedInTheTextFailsAuthentication) {
  auto sealed = sealPlaintext(kDocument, *key_);
  ASSERT_TRUE(sealed.ok());
  const std::string& salt = key_->salt();
  std::string changed = salt;
  // Toggling one character between A and B always changes the salt. parseEnvelope still accepts
  // the result, so the refusal comes from authentication.
  changed[3] = changed[3] == 'A' ? 'B' : 'A';
  std::string text = *sealed;
  text.replace(text.find(salt), salt.size(), changed);
  ASSERT_TRUE(vault::parseEnvelope(text).ok());
  EXPECT_EQ(open(text, *key_), kWrongKeyMessage);

  // A passphrase one character longer under the same salt gives a different key, and opening with
  // it is refused with the same message.
  auto other = deriveVaultKey("fourteen chars!", salt);
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(open(*sealed, *other), kWrongKeyMessage);
}

TEST_F(SealedVault, SealsUpTo64MiBOfPlaintext) {
  std::string plaintext(vault::kMaxPlaintextBytes, 'x');
  // Exactly kMaxPlaintextBytes seals and opens with a fixed IV; one byte more is refused.
  auto sealed = sealPlaintextWith(plaintext, *key_, std::string(12, '\0'));
  ASSERT_TRUE(sealed.ok());
  EXPECT_EQ(open(*sealed, *key_).size(), plaintext.size());
  plaintext += 'x';
  EXPECT_EQ(sealPlaintext(plaintext, *key_).error().message,
            "Vault is full. Export a backup before removing items.");
}

TEST(VaultCrypto, PassphrasesAreCountedInUtf16Units) {
  const std::string key = "\xf0\x9f\x94\x91";  // outside the basic plane: two units
  struct Case {
    const char* name;
    std::string passphrase;
    bool accepted;
  };
  // Six two-unit characters plus one letter make 13 units and are refused, while seven make 14 and
  // pass. Thirteen two-byte letters are 26 bytes but only 13 units, and are refused.
  const Case cases[] = {
      {"13 characters", std::string(13, 'p'), false},
      {"14 characters", std::string(14, 'p'), true},
      {"7 characters of two units", key + key + key + key + key + key + key, true},
      {"6 characters of two units and one more", key + key + key + key + key + key + "p", false},
      {"13 letters of two bytes each",
       [] {
         std::string s;
         for (int i = 0; i < 13; ++i) s += "\xc4\x8d";
         return s;
       }(),
       false},
      {"1024 characters", std::string(1024, 'p'), true},
      {"1025 characters", std::string(1025, 'p'), false},
  };
  for (const Case& c : cases) {
    auto made = newVaultKey(c.passphrase);
    EXPECT_EQ(made.ok(), c.accepted) << c.name;
    if (made.ok()) {
      // Each accepted key has a fresh salt that decodes to 16 bytes.
      EXPECT_EQ(vault::base64Decode(made->salt())->size(), 16u) << c.name;
    } else {
      EXPECT_EQ(made.error().message, "Use a passphrase of 14–1024 characters") << c.name;
    }
  }
}

}  // namespace
}  // namespace folian::cli
