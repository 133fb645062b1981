// Days and amounts as the quick-entry readers find them in a run of tokens.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "time/scan.h"

namespace folian::time {

struct TokenMatch {
  std::string value;      // a Day
  std::size_t count = 0;  // tokens taken
};

// A day phrase starting at tokens[i]: "today", "danes", "tomorrow", "jutri",
// a weekday word or a plus form (one token); "next week"; "5.3." or
// "5.3.2026" (one token); "5." "3." ["2026"] (two or three tokens);
// YYYY-MM-DD.
std::optional<TokenMatch> dayPhraseAt(const std::vector<scan::Token>& tokens, std::size_t i,
                                      std::string_view today);

struct Amount {
  double minutes = 0;
  std::size_t count = 0;
};
// "1h", "1,5h", "45min", "2 d", "30 minutes": digits, an optional decimal
// part and a unit in the token or the next one.
std::optional<Amount> amountAt(const std::vector<scan::Token>& tokens, std::size_t i);

// Digits with an optional decimal part ("." or ",") from `pos` to the end of
// the run; returns the position after it, or `pos` when there is none.
std::size_t decimalRun(std::u32string_view text, std::size_t pos);
// The value of a decimal run (a comma read as a point).
double decimalValue(std::u32string_view run);

}  // namespace folian::time
