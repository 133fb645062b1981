#pragma once

#include <optional>
#include <string>
#include <string_view>

// One running host per storage folder: the name a start registers under, so that a second
// start on the same storage finds the first instead of opening the vault twice.
namespace folian::host {

// The lock file inside the storage folder, held by the running host for as long as it lives.
inline constexpr std::string_view kInstanceLockName = "instance.lock";

// The application identifier a host on `storage` registers under: the product's own for the
// user's default storage folder, else the product's followed by ".Storage" and 16 hex digits
// derived from the folder's path. Both paths are canonical (absolute, no trailing slash);
// `defaultStorage` is nothing when the user has no default folder.
std::string instanceId(std::string_view storage, std::optional<std::string_view> defaultStorage);

}  // namespace folian::host
