// Checks arbitrary bytes as envelope text and loads them as decrypted
// plaintext. parseEnvelope agrees with the checks read plainly off the parsed
// value; an envelope that passes has parts of the fixed sizes and is written
// back to text that passes again with the same parts; loading refuses what
// checkPlaintext refuses, with the same message.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "folian/api.h"
#include "folian/json.h"
#include "folian/records/document.h"
#include "folian/vault/envelope.h"

namespace {

using folian::OpError;
using folian::Result;
using folian::json::Value;
namespace vault = folian::vault;

bool base64Form(const Value& v) {
  if (!v.isString()) return false;
  std::string_view s = v.asString();
  std::size_t end = s.find_last_not_of('=') + 1;
  if (end == 0 || s.size() - end > 2) return false;
  for (char c : s.substr(0, end))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/') return false;
  return true;
}

// The envelope checks read plainly off the parsed value: what parseEnvelope,
// which reads the text in place, must agree with.
Result<std::string> referenceCheck(std::string_view text) {
  auto parsed = folian::json::parse(text);
  if (!parsed) return parsed.error();
  const Value& e = *parsed;
  if (!e.isObject() || !e["version"].isNumber() || e["version"].asNumber() != 1 ||
      !e["app"].isString() || e["app"].asString() != "folian" || !e["kdf"].isString() ||
      e["kdf"].asString() != "PBKDF2-SHA256" || !e["iterations"].isNumber() ||
      e["iterations"].asNumber() != 600000)
    return OpError::invalid("Unsupported backup for this app");
  bool names = e.size() == 7;
  for (const char* name : {"version", "app", "kdf", "iterations", "salt", "iv", "ciphertext"})
    names = names && e.find(name);
  if (!names) return OpError::invalid("Unexpected backup fields");
  if (!base64Form(e["salt"]) || !base64Form(e["iv"]) || !base64Form(e["ciphertext"]))
    return OpError::invalid("Invalid encrypted vault");
  for (const char* name : {"salt", "iv", "ciphertext"})
    if (auto bytes = vault::base64Decode(e[name].asString()); !bytes) return bytes.error();
  return e["salt"].asString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  if (vault::base64Decode(vault::base64Encode(text)).value() != text) std::abort();
  std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  auto decoded = vault::base64Decode(text);
  if (decoded && decoded->size() != text.size() / 4 * 3 - padding) std::abort();

  auto envelope = vault::parseEnvelope(text);
  auto reference = referenceCheck(text);
  if (!envelope && (reference ? envelope.error().message != "Invalid encrypted vault"
                              : envelope.error().message != reference.error().message))
    std::abort();
  if (envelope && (!reference || *reference != envelope->saltText)) std::abort();
  if (envelope) {
    if (envelope->salt.size() != vault::kSaltBytes || envelope->iv.size() != vault::kIvBytes ||
        envelope->ciphertext.size() < vault::kTagBytes)
      std::abort();
    auto again = vault::parseEnvelope(vault::writeEnvelope(envelope->app, envelope->saltText,
                                                           envelope->iv, envelope->ciphertext));
    if (!again || again->saltText != envelope->saltText || again->iv != envelope->iv ||
        again->ciphertext != envelope->ciphertext)
      std::abort();
  }

  folian::api::Session session;
  auto answer = folian::json::parse(session.loadDocumentBytes(text));
  if (!answer) std::abort();
  if (auto doc = folian::json::parse(text)) {
    // Loading runs checkPlaintext's checks first; a current document that
    // passes them loads, while a converted version-1 one may still fail the
    // checks of the document it became.
    auto problem = vault::checkPlaintext(*doc);
    auto loaded = folian::records::loadDocument(*doc);
    if (problem && (loaded.ok() || loaded.error().message != problem->message)) std::abort();
    if (!problem && !loaded.ok() && (*doc)["version"].asNumber() == 2) std::abort();
    if ((*answer)["ok"].asBool() != loaded.ok()) std::abort();
  }
  return 0;
}
