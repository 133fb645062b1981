// The type registry: the workspace's features register the record types
// they contribute, once, before the registry is sealed; lookups come after.
// Every error here is a programming error that stops start-up.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "folian/json.h"
#include "folian/records/state.h"
#include "folian/result.h"

namespace folian::records {

struct RegisteredType {
  std::string type;
  std::string section;  // the navigation section it belongs to
  int searchRank = -1;  // -1 keeps it out of search
  std::function<std::string(const Record&, const VaultState&)> route;
  std::function<std::string(const Record&)> title;
  std::function<std::string(const Record&, const VaultState&)> subtitle;
  std::function<std::optional<std::string>(const Record&, const VaultState&)> deletable;
  std::function<std::optional<std::string>(const Record&, std::string_view property)> lock;
};

struct Feature {
  std::string id;
  std::vector<std::string> dependsOn;
  std::vector<RegisteredType> types;
};

class TypeRegistry {
 public:
  std::optional<OpError> registerFeature(Feature feature);
  void seal() { sealed_ = true; }
  bool sealed() const { return sealed_; }
  // The registration of a type; nullptr for a type no feature registers.
  Result<const RegisteredType*> lookup(std::string_view type) const;

 private:
  bool sealed_ = false;
  std::vector<Feature> features_;
  std::map<std::string, std::pair<std::size_t, std::size_t>, std::less<>> types_;  // feature, index
};

}  // namespace folian::records
