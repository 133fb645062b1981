/*
 * Builds the 42 days (six weeks) of a calendar page for a "YYYY-MM" month, starting from weekStart
 * of the month's first day, so that days of the neighbouring months fill the grid. Any failed step
 * gives nullopt, including running past the end of the supported date range.
 */
#include "folian/time/month_grid.h"

#include "folian/time/dates.h"

namespace folian::time {

std::optional<std::vector<std::string>> monthGrid(std::string_view month) {
  if (month.size() != 7) return std::nullopt;
  std::string first = std::string(month) + "-01";
  if (!isDay(first)) return std::nullopt;
  auto start = weekStart(first);
  if (!start) return std::nullopt;
  std::vector<std::string> days;
  days.reserve(42);
  for (int i = 0; i < 42; ++i) {
    auto day = addDays(*start, i);
    if (!day) return std::nullopt;
    days.push_back(std::move(*day));
  }
  return days;
}

}  // namespace folian::time
