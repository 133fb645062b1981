// The product's clock on the command line: the wall time of the one zone the
// product lives in, read from the system's zone database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace folian::cli {

inline constexpr const char* kZone = "Europe/Ljubljana";

// The naive milliseconds of the zone's wall time at an instant (milliseconds
// since the epoch): the calendar fields of the wall time read as if they were
// UTC, plus the instant's sub-second part. nullopt when the zone database has
// no such zone. Sets and restores TZ, so it is not for use from several
// threads at once.
std::optional<std::int64_t> wallTimeMs(std::int64_t epochMs, const std::string& zone = kZone);

// Milliseconds since the epoch now.
std::int64_t systemNowMs();

}  // namespace folian::cli
