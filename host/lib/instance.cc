#include "lib/instance.h"

#include <cstdint>

#include "lib/settings.h"

namespace folian::host {

std::string instanceId(std::string_view storage, std::optional<std::string_view> defaultStorage) {
  std::string id(kApplicationId);
  if (defaultStorage && storage == *defaultStorage) return id;
  // FNV-1a: stable across builds and machines, and enough to tell folders of one user apart.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : storage) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  id += ".Storage";
  for (int shift = 60; shift >= 0; shift -= 4) id += kHex[(hash >> shift) & 0xf];
  return id;
}

}  // namespace folian::host
