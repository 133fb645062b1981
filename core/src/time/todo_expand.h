// The rewrites of generic property and relation changes on items that are
// todos, events or notes, into the operations that keep their rules.
#pragma once

#include <optional>
#include <string>

#include "folian/engine/engine.h"

namespace folian::time {

// What `prop.set`, `link` or `unlink` on `item` becomes: nullopt when the
// call runs as it is, the calls to run instead (possibly none), or the
// refusal of the change.
std::optional<Result<engine::Expanded>> expandItemCall(const records::VaultState& state, const std::string& op,
                                                       const json::Value& args, const records::Record& item);

}  // namespace folian::time
