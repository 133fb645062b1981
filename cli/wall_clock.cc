#include "wall_clock.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "folian/time/dates.h"

namespace folian::cli {
namespace {

// The C library quietly falls back to UTC for a zone it cannot find, so the
// zone file is looked for first.
bool zoneKnown(const std::string& zone) {
  if (zone.empty() || zone.find("..") != std::string::npos || zone[0] == '/') return false;
  const char* dir = std::getenv("TZDIR");
  std::filesystem::path base = dir && *dir ? dir : "/usr/share/zoneinfo";
  std::error_code ec;
  return std::filesystem::is_regular_file(base / zone, ec);
}

// Sets TZ for the lifetime of the object and puts the previous value back.
class ZoneScope {
 public:
  explicit ZoneScope(const std::string& zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", (":" + zone).c_str(), 1);
    tzset();
  }
  ~ZoneScope() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace

std::optional<std::int64_t> wallTimeMs(std::int64_t epochMs, const std::string& zone) {
  if (!zoneKnown(zone)) return std::nullopt;
  std::int64_t seconds = epochMs / 1000 - (epochMs % 1000 < 0 ? 1 : 0);
  std::int64_t subSecond = epochMs - seconds * 1000;
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm fields{};
  {
    ZoneScope scope(zone);
    if (!localtime_r(&t, &fields)) return std::nullopt;
  }
  return time::daysFromCivil(fields.tm_year + 1900LL, fields.tm_mon + 1, fields.tm_mday) *
             time::kMsPerDay +
         fields.tm_hour * 3'600'000LL + fields.tm_min * 60'000LL + fields.tm_sec * 1000LL +
         subSecond;
}

std::int64_t systemNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace folian::cli
