// How commands resolve reference keys against what the session has loaded.
#pragma once

#include "folian/documents/refs.h"

namespace folian::api {

struct SessionState;

// Resolves keys against the session's loaded vault; answers nothing for every
// key while no vault is loaded. Valid while `session` is.
documents::RefResolver sessionRefResolver(const SessionState& session);

}  // namespace folian::api
