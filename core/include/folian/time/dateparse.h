// Readers of typed days, months and times, in English and Slovenian. None of
// them fails loudly: text they cannot read gives nullopt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace folian::time {

struct ParseDayOptions {
  // When set, a day typed without a year becomes the real day nearest to it.
  std::optional<std::string> near;
};

// A Day from words ("today", "jutri", "fri", "weekend", "next week"), a plus
// form ("+3d", "+2w"), YYYY-MM-DD or day and month with periods ("5. 3.",
// "5.3.2026"). `today` is a Day.
std::optional<std::string> parseDay(std::string_view text, std::string_view today,
                                    const ParseDayOptions& options = {});

// A Month (YYYY-MM) from "2026-8", "8. 2026", "8/2026", "8", "aug", "avg. 2026".
// A month typed without a year means this year's up to next month, else last year's.
std::optional<std::string> parseMonth(std::string_view text, std::string_view today);

// A TimeOfDay (HH:MM) from "9:30", "09.30" or "9h".
std::optional<std::string> parseTime(std::string_view text);

// 0 (Sunday) … 6 (Saturday) for a weekday word in any case.
std::optional<int> weekdayIndex(std::string_view word);

}  // namespace folian::time
