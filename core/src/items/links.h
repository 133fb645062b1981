// The link rules of an item's `links` facet, shared by the operations that
// create items, add facets and change links.
#pragma once

#include "folian/json.h"
#include "folian/records/state.h"
#include "folian/result.h"

namespace folian::items {

// `patch` laid over `current` (an object or null): an absent link stays,
// null or an empty list removes it; identifiers are resolved to their
// records' canonical ids and checked against the link's type; people are
// kept without duplicates. Returns the new links (possibly empty); the
// caller removes an empty facet.
Result<json::Value> applyLinkRules(const records::VaultState& state, const json::Value& current,
                                   const json::Value& patch);

}  // namespace folian::items
