// The vault's cryptography in the CLI, with OpenSSL: PBKDF2-HMAC-SHA-256 to
// an AES-256-GCM key, and sealing and opening on the core's envelope format,
// so that an envelope made here opens in the front end and the other way round.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "folian/result.h"
#include "folian/vault/envelope.h"

namespace folian::cli {

// A derived key with the base64 salt it came from. Its bytes never leave
// this process and are wiped when it goes.
class VaultKey {
 public:
  VaultKey(std::string salt) : salt_(std::move(salt)) {}  // NOLINT: zeroed bytes, filled by derive
  ~VaultKey();
  VaultKey(const VaultKey&) = delete;
  VaultKey& operator=(const VaultKey&) = delete;
  VaultKey(VaultKey&& other) noexcept;
  VaultKey& operator=(VaultKey&&) = delete;

  const std::string& salt() const { return salt_; }
  const unsigned char* bytes() const { return bytes_.data(); }
  unsigned char* bytes() { return bytes_.data(); }

 private:
  std::string salt_;
  std::array<unsigned char, vault::kKeyBytes> bytes_{};
};

// `count` bytes from OpenSSL's cryptographically strong generator.
Result<std::string> randomBytes(std::size_t count);

// The key of a passphrase (its UTF-8 bytes) and a base64 salt text.
Result<VaultKey> deriveVaultKey(std::string_view passphrase, std::string_view saltText);

// A key from a passphrase of 14 to 1024 UTF-16 code units and a fresh salt.
Result<VaultKey> newVaultKey(std::string_view passphrase);

// Seals plaintext (a checked document's compact JSON) into envelope text
// with a fresh random IV. More than 64 MiB: "Vault is full. Export a backup
// before removing items."
Result<std::string> sealPlaintext(std::string_view plaintext, const VaultKey& key);
// The same with a given IV: for reproducing known envelopes only.
Result<std::string> sealPlaintextWith(std::string_view plaintext, const VaultKey& key,
                                      std::string_view iv);

// Decrypts a parsed envelope: the plaintext, or kWrongKeyMessage when the
// key is wrong or anything authenticated was changed, or "Decrypted vault
// exceeds 64 MiB".
Result<std::string> openEnvelope(const vault::Envelope& envelope, const VaultKey& key);

inline constexpr std::string_view kWrongKeyMessage =
    "The passphrase is wrong, or the backup was changed or damaged.";

}  // namespace folian::cli
