/*
 * Turns a passphrase and a base64 salt into an AES-256-GCM key with PBKDF2-HMAC-SHA-256, then uses
 * that key to seal plaintext into envelope text and to open parsed envelopes. A VaultKey carries
 * its salt text, so sealing writes that salt into the envelope. Both directions bind the app kind
 * and the salt text as associated data, and fresh salts and IVs come from randomBytes.
 */
#include "vault_crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "folian/unicode.h"
#include "folian/vault/descriptor.h"

namespace folian::cli {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

OpError cryptoFailure() { return OpError::invalid("The cryptographic library failed."); }

const unsigned char* bytesOf(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

// OPENSSL_cleanse wipes the key bytes in a way the compiler cannot remove as a dead store.
VaultKey::~VaultKey() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

// The bytes are copied and then wiped in the source, so only one live object holds them. This
// constructor is what lets a VaultKey be returned by value, since copying is deleted.
VaultKey::VaultKey(VaultKey&& other) noexcept
    : salt_(std::move(other.salt_)), bytes_(other.bytes_) {
  OPENSSL_cleanse(other.bytes_.data(), other.bytes_.size());
}

Result<std::string> randomBytes(std::size_t count) {
  std::string out(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
    return OpError::invalid("The system’s random source failed.");
  return out;
}

// The salt is decoded only for PBKDF2. The key keeps the text form, because the envelope and its
// associated data use the text. A salt that is not valid base64 fails before any derivation.
Result<VaultKey> deriveVaultKey(std::string_view passphrase, std::string_view saltText) {
  auto salt = vault::base64Decode(saltText);
  if (!salt) return salt.error();
  VaultKey key{std::string(saltText)};
  if (PKCS5_PBKDF2_HMAC(passphrase.data(), static_cast<int>(passphrase.size()), bytesOf(*salt),
                        static_cast<int>(salt->size()), vault::kIterations, EVP_sha256(),
                        static_cast<int>(vault::kKeyBytes), key.bytes()) != 1)
    return cryptoFailure();
  return key;
}

Result<VaultKey> newVaultKey(std::string_view passphrase) {
  // Length is counted in UTF-16 code units, so a character outside the basic plane counts as two.
  std::size_t length = unicode::utf16Length(passphrase);
  if (length < vault::kMinPassphrase || length > vault::kMaxPassphrase)
    return OpError::invalid(std::string(vault::kPassphraseLengthMessage));
  auto salt = randomBytes(vault::kSaltBytes);
  if (!salt) return salt.error();
  return deriveVaultKey(passphrase, vault::base64Encode(*salt));
}

Result<std::string> sealPlaintext(std::string_view plaintext, const VaultKey& key) {
  auto iv = randomBytes(vault::kIvBytes);
  if (!iv) return iv.error();
  return sealPlaintextWith(plaintext, key, *iv);
}

Result<std::string> sealPlaintextWith(std::string_view plaintext, const VaultKey& key,
                                      std::string_view iv) {
  // The size limit and the IV length are checked before OpenSSL is called. A wrong IV length is
  // reported as a library failure.
  if (plaintext.size() > vault::kMaxPlaintextBytes)
    return OpError::invalid(std::string(vault::kVaultFullMessage));
  if (iv.size() != vault::kIvBytes) return cryptoFailure();
  const std::string_view kind = vault::kAppDescriptor.kind;
  std::string aad = vault::envelopeAad(kind, key.salt());
  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // GCM output is as long as its input, so the buffer is the plaintext size plus room for the tag,
  // which is appended at the end.
  std::string out(plaintext.size() + vault::kTagBytes, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  int n = 0, tail = 0;
  // The order matters: cipher, then IV length, then key and IV, then associated data with a null
  // output, then the data. The tag can be read only after the final call.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()),
                          nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes(), bytesOf(iv)) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &n, bytesOf(aad), static_cast<int>(aad.size())) != 1 ||
      EVP_EncryptUpdate(ctx.get(), o, &n, bytesOf(plaintext), static_cast<int>(plaintext.size())) !=
          1 ||
      EVP_EncryptFinal_ex(ctx.get(), o + n, &tail) != 1 ||
      static_cast<std::size_t>(n + tail) != plaintext.size() ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(vault::kTagBytes),
                          o + plaintext.size()) != 1)
    return cryptoFailure();
  return vault::writeEnvelope(kind, key.salt(), iv, out);
}

Result<std::string> openEnvelope(const vault::Envelope& envelope, const VaultKey& key) {
  // parseEnvelope guarantees the sizes; the length limit keeps OpenSSL's int lengths safe.
  const std::string& in = envelope.ciphertext;
  if (in.size() < vault::kTagBytes || envelope.iv.size() != vault::kIvBytes ||
      in.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return OpError::invalid(std::string(kWrongKeyMessage));
  // The ciphertext ends with the tag, and only the bytes before it are decrypted.
  std::size_t length = in.size() - vault::kTagBytes;
  std::string aad = vault::envelopeAad(envelope.app, envelope.saltText);
  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  std::string out(length, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  unsigned char tag[vault::kTagBytes];
  std::copy(in.end() - vault::kTagBytes, in.end(), tag);
  int n = 0, tail = 0;
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(envelope.iv.size()),
                          nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes(), bytesOf(envelope.iv)) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &n, bytesOf(aad), static_cast<int>(aad.size())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), o, &n, bytesOf(in), static_cast<int>(length)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(vault::kTagBytes),
                          tag) != 1)
    return cryptoFailure();
  // Only the final call checks the tag, so this is where a wrong key, a changed salt text or
  // altered bytes show up. The unauthenticated output is wiped before returning.
  if (EVP_DecryptFinal_ex(ctx.get(), o + n, &tail) <= 0) {
    OPENSSL_cleanse(out.data(), out.size());
    return OpError::invalid(std::string(kWrongKeyMessage));
  }
  if (out.size() > vault::kMaxPlaintextBytes)
    return OpError::invalid(std::string(vault::kPlaintextTooLargeMessage));
  return out;
}

}  // namespace folian::cli
