// Checks arbitrary bytes as envelope text and loads them as decrypted
// plaintext. An envelope that passes has parts of the fixed sizes and is
// written back to text that passes again with the same parts; loading refuses
// what checkPlaintext refuses, with the same message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "folian/api.h"
#include "folian/json.h"
#include "folian/records/document.h"
#include "folian/vault/envelope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace vault = folian::vault;
  std::string_view text(reinterpret_cast<const char*>(data), size);

  if (vault::base64Decode(vault::base64Encode(text)).value() != text) std::abort();
  std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  auto decoded = vault::base64Decode(text);
  if (decoded && decoded->size() != text.size() / 4 * 3 - padding) std::abort();

  if (auto envelope = vault::parseEnvelope(text)) {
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
