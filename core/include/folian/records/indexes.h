// Indexes derived from a state, each computed once per state, and the
// per-record answers that depend on the state (routes, delete refusals).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "folian/records/state.h"

namespace folian::records {

// The records of one type, in storage order.
const std::vector<Record>& recordsOfType(const VaultState& state, std::string_view type);
// The items that carry the facet, in storage order.
const std::vector<Record>& recordsWithFacet(const VaultState& state, std::string_view facet);
// The records filed directly in a folder ("" for the top level): folders by
// `parent`, pages by `folder`, items by `body.folder`.
const std::vector<Record>& childrenOf(const VaultState& state, std::string_view folder);
// The first folder in storage order with the role.
const Record* folderByRole(const VaultState& state, std::string_view role);
// The folder where new records of the type land.
const Record* homeFolder(const VaultState& state, std::string_view type);
// The folders from the top down to `folder`; a cycle stops at the first
// repeated folder.
std::vector<Record> folderPath(const VaultState& state, std::string_view folder);
// The titles along folderPath (a folder's `dir` when it has no title), joined.
std::string folderPathLabel(const VaultState& state, std::string_view folder,
                            std::string_view separator = " / ");

// The address that opens a record ("#/inbox" for none).
std::string routeOf(const json::Value* record, const VaultState& state);

// The message that refuses deleting the record, or nullopt.
std::optional<std::string> deletableReason(const json::Value& record, const VaultState& state);

struct Inbound {
  std::string from;
  std::string rel;
  std::string field;
};
// For each target identifier, the records pointing at it through the
// relation table, in storage order, once per record and relation.
const std::unordered_map<std::string, std::vector<Inbound>>& inboundIndex(const VaultState& state);

}  // namespace folian::records
