// The days a month calendar shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folian::time {

// The 42 Days shown for a Month (YYYY-MM): six weeks from the Monday on or
// before its first day. nullopt for text that is no month, or when a shown
// day would leave the years 0 … 9999.
std::optional<std::vector<std::string>> monthGrid(std::string_view month);

}  // namespace folian::time
