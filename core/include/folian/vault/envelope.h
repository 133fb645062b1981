// The vault envelope: the small JSON record that wraps the encrypted vault
// document, as local storage keeps it and as a backup file holds it. The core
// owns its format (the checks and their order, the authenticated data, the
// text written); the cryptography itself happens outside the core, in Web
// Crypto in the front end and in OpenSSL in the CLI.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "folian/json.h"
#include "folian/result.h"

namespace folian::vault {

inline constexpr std::string_view kKdfName = "PBKDF2-SHA256";
inline constexpr int kIterations = 600000;
inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kIvBytes = 12;
inline constexpr std::size_t kTagBytes = 16;
inline constexpr std::size_t kKeyBytes = 32;
// Passphrase length in UTF-16 code units, checked when a new key is made.
inline constexpr std::size_t kMinPassphrase = 14;
inline constexpr std::size_t kMaxPassphrase = 1024;
// The plaintext (the document's compact UTF-8 JSON), when sealing and opening.
inline constexpr std::size_t kMaxPlaintextBytes = 67108864;
// The envelope's text in UTF-16 code units (it is ASCII when well formed).
inline constexpr std::size_t kMaxEnvelopeChars = 100663296;

inline constexpr std::string_view kPassphraseLengthMessage =
    "Use a passphrase of 14–1024 characters";
inline constexpr std::string_view kVaultFullMessage =
    "Vault is full. Export a backup before removing items.";
inline constexpr std::string_view kPlaintextTooLargeMessage = "Decrypted vault exceeds 64 MiB";

// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string base64Encode(std::string_view bytes);
// Decodes standard base64: its length a multiple of four, padding only at
// the end. Non-zero bits left over in the last character are ignored.
Result<std::string> base64Decode(std::string_view text);

// The additional authenticated data of AES-GCM, as text: the context word,
// the format word, `kind`, the KDF name, the iteration count and the salt
// text exactly as it stands in the envelope, joined by ":".
std::string envelopeAad(std::string_view kind, std::string_view saltText);

// An envelope that passed every check, its binary fields decoded.
struct Envelope {
  std::string app;
  std::string saltText;    // as written, part of the authenticated data
  std::string salt;        // kSaltBytes bytes
  std::string iv;          // kIvBytes bytes
  std::string ciphertext;  // the encrypted plaintext and its kTagBytes tag
};

// Checks an envelope's text; the first failing check decides the message:
// the size ("Backup exceeds 96 MiB"), the JSON parser's error, the fixed
// fields ("Unsupported backup for this app"), the set of field names
// ("Unexpected backup fields"), the base64 of salt, IV and ciphertext (the
// decoder's error, or "Invalid encrypted vault" for a wrong form or size).
Result<Envelope> parseEnvelope(std::string_view text);

// The envelope's compact text, its seven fields in their fixed order. `iv`
// and `ciphertext` are raw bytes; `saltText` is the key's base64 salt.
std::string writeEnvelope(std::string_view kind, std::string_view saltText, std::string_view iv,
                          std::string_view ciphertext);

// The checks a vault document must pass before it is sealed and after it is
// opened: a version-2 document is checked by records::validateDocument, any
// other by the checks of the older flat version-1 document ("Invalid vault",
// "Invalid item", "Invalid field"). nullopt when the document passes.
std::optional<OpError> checkPlaintext(const json::Value& document);

}  // namespace folian::vault
