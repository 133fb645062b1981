/*
 * Builds the key resolver that commands hand to the document code: it resolves nothing while no
 * vault is loaded, otherwise it looks keys up in the held state.
 */
#include "api/ref_resolver.h"

#include "api/session_state.h"
#include "folian/records/lookup.h"

namespace folian::api {

documents::RefResolver sessionRefResolver(const SessionState& session) {
  if (!session.loaded())
    return [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
  records::StatePtr state = session.state;  // keeps the snapshot alive while resolving
  return [state](std::string_view key) { return records::resolveRef(*state, key); };
}

}  // namespace folian::api
