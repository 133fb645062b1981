#include "wall_clock.h"

#include <gtest/gtest.h>

#include "folian/time/dates.h"

namespace folian::cli {
namespace {

// Instants as UTC stamps, and the wall time they show in the zone.
struct Moment {
  const char* utc;
  const char* wall;
};

TEST(WallClock, ShowsTheZonesWallTimeAroundEachDaylightSavingChange) {
  // The changes come at 01:00 UTC on the last Sunday of March and of October.
  for (const Moment& m : std::initializer_list<Moment>{
           {"2026-01-15T12:00:00", "2026-01-15T13:00:00"},
           {"2026-03-29T00:59:59", "2026-03-29T01:59:59"},
           {"2026-03-29T01:00:00", "2026-03-29T03:00:00"},
           {"2026-07-01T21:59:59", "2026-07-01T23:59:59"},
           {"2026-07-01T22:00:00", "2026-07-02T00:00:00"},
           {"2026-10-25T00:59:59", "2026-10-25T02:59:59"},
           {"2026-10-25T01:00:00", "2026-10-25T02:00:00"},
           {"2026-12-31T22:59:59", "2026-12-31T23:59:59"},
           {"2026-12-31T23:00:00", "2027-01-01T00:00:00"},
           {"2027-03-28T00:59:59", "2027-03-28T01:59:59"},
           {"2027-03-28T01:00:00", "2027-03-28T03:00:00"},
           {"2027-10-31T00:59:59", "2027-10-31T02:59:59"},
           {"2027-10-31T01:00:00", "2027-10-31T02:00:00"},
           // Past the last transition a zone file may list, the zone's rule still applies.
           {"2040-03-25T00:59:59", "2040-03-25T01:59:59"},
           {"2040-03-25T01:00:00", "2040-03-25T03:00:00"},
           {"2040-10-28T01:00:00", "2040-10-28T02:00:00"},
       }) {
    std::int64_t instant = *time::parseStamp(m.utc);
    auto wall = wallTimeMs(instant);
    ASSERT_TRUE(wall.has_value()) << "the zone database has no " << kZone;
    EXPECT_EQ(time::formatStamp(*wall), std::string(m.wall)) << m.utc;
  }
}

TEST(WallClock, KeepsTheSubSecondPartAndRefusesUnknownZones) {
  std::int64_t instant = *time::parseStamp("2026-03-29T00:59:59") + 999;
  EXPECT_EQ(*wallTimeMs(instant) - *time::parseStamp("2026-03-29T01:59:59"), 999);
  std::int64_t before = *time::parseStamp("1969-12-31T23:59:59") + 250;
  EXPECT_EQ(*wallTimeMs(before) - *time::parseStamp("1970-01-01T00:59:59"), 250);
  EXPECT_EQ(wallTimeMs(instant, "Europe/Nowhere"), std::nullopt);
  EXPECT_EQ(wallTimeMs(instant, "../zoneinfo/Europe/Ljubljana"), std::nullopt);
}

}  // namespace
}  // namespace folian::cli
