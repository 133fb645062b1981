/*
 * Keeps the record types that features declare, indexed by type name. Registration happens before
 * sealing. It refuses a late feature, a repeated feature id, or a type already taken by an earlier
 * feature or repeated within the same one. Lookups are only answered after sealing.
 */
#include "folian/records/registry.h"

namespace folian::records {

std::optional<OpError> TypeRegistry::registerFeature(Feature feature) {
  if (sealed_) return OpError::invalid("registry: sealed, \"" + feature.id + "\" comes too late");
  for (const Feature& f : features_)
    if (f.id == feature.id) return OpError::invalid("registry: feature \"" + feature.id + "\" defined twice");
  for (std::size_t i = 0; i < feature.types.size(); ++i) {
    const std::string& type = feature.types[i].type;
    bool twice = types_.count(type) > 0;
    for (std::size_t j = 0; j < i && !twice; ++j) twice = feature.types[j].type == type;
    if (twice) return OpError::invalid("registry: type \"" + type + "\" registered twice (" + feature.id + ")");
  }
  // All checks run before anything is stored, so a refused feature leaves no trace. types_ maps a
  // type to its feature's position and to its own position within that feature.
  std::size_t index = features_.size();
  for (std::size_t i = 0; i < feature.types.size(); ++i) types_.emplace(feature.types[i].type, std::make_pair(index, i));
  features_.push_back(std::move(feature));
  return std::nullopt;
}

Result<const RegisteredType*> TypeRegistry::lookup(std::string_view type) const {
  if (!sealed_) return OpError::invalid("registry: lookup before sealRegistry()");
  auto it = types_.find(type);
  // An unknown type is not an error: the result is ok and holds nullptr.
  if (it == types_.end()) return static_cast<const RegisteredType*>(nullptr);
  return &features_[it->second.first].types[it->second.second];
}

}  // namespace folian::records
