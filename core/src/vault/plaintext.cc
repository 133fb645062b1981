/*
 * Chooses the checker for a decrypted document by its "version": the number 2 goes to
 * records::validateDocument, anything else to the version-1 checks.
 */
#include "folian/records/document.h"
#include "folian/vault/envelope.h"

namespace folian::vault {

std::optional<OpError> checkPlaintext(const json::Value& document) {
  const json::Value& version = document["version"];
  if (version.isNumber() && version.asNumber() == 2) return records::validateDocument(document);
  return records::checkVersion1Document(document);
}

}  // namespace folian::vault
