#include "api/ref_resolver.h"

#include "api/session_state.h"

namespace folian::api {

documents::RefResolver sessionRefResolver(const SessionState&) {
  return [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
}

}  // namespace folian::api
