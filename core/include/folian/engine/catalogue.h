// Every operation name the engine knows of, with its attributes, as data.
// An operation is registered only once its exec exists; until then a
// request for it fails as an unknown operation.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "folian/json.h"
#include "folian/records/state.h"

namespace folian::engine {

struct CatalogueEntry {
  std::string_view name;
  std::string_view label;
  bool online;
  bool undoable;
  bool bulk;
  bool isProtected;
  std::vector<std::string_view> roles;
  std::vector<std::string_view> ids;
};

// In registration order.
std::span<const CatalogueEntry> catalogue();
const CatalogueEntry* catalogueEntry(std::string_view name);

}  // namespace folian::engine
