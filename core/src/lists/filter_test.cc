// Chip wording for the kinds the Todos table does not carry (the shared
// case file covers the Todos page's own fields), and the money text rules.
#include "lists/filter.h"

#include <gtest/gtest.h>

namespace folian::lists {
namespace {

// One field of each kind the cases use: text, number, money, multi and select. The options give
// the labels that chips show for their keys.
const Fields& table() {
  static const Fields fields = {
      {"note", "Note", Kind::text, {}, {}, false, false},
      {"hours", "Hours", Kind::number, {}, {}, false, false},
      {"amount", "Amount", Kind::money, {}, {}, false, false},
      {"tags",
       "Tags",
       Kind::multi,
       {{"a", "Alpha"}, {"b", "Beta"}, {"c", "Gamma"}},
       {},
       false,
       false},
      {"kind", "Kind", Kind::select, {{"x", "Ex"}}, {}, false, false},
  };
  return fields;
}

// Each clause must parse to exactly one valid clause, whose chip operator and value text are
// compared. Negation flips the operator, and so -amount:none reads as is set. A list longer than
// two values ends in +N, and numbers use a dot for thousands and a comma for decimals.
TEST(FilterChips, WordEachKind) {
  struct Case {
    const char* clause;
    const char* op;
    const char* values;
  };
  const Case cases[] = {
      {"note:roof,tile,gutter", "contains", "“roof”, “tile” +1"},
      {"-note:roof", "doesn't contain", "“roof”"},
      {"hours:>1234.5", "is", "more than 1.234,5"},
      {"hours:<-2", "is", "less than −2"},
      {"-hours:1..5,7", "is not", "1–5 +1"},
      {"amount:>1000", "is", "more than 1.000,00\u00a0€"},
      {"amount:0.5..12.345", "is", "0,50\u00a0€–12,35\u00a0€"},
      {"tags:a,b,c", "include any of", "Alpha, Beta +1"},
      {"-tags:c", "include none of", "Gamma"},
      {"-amount:none", "is set", ""},
      {"kind:x,none", "is", "Ex, No kind"},
  };
  for (const Case& c : cases) {
    // The same reference day is passed to parsing and to chip wording.
    Filter f = parseFilter(c.clause, table(), "2026-03-05");
    ASSERT_EQ(f.clauses.size(), 1u) << c.clause;
    ASSERT_TRUE(f.clauses[0].valid) << c.clause;
    Chip chip = chipOf(f.clauses[0], 0, table(), "2026-03-05");
    EXPECT_EQ(chip.op, c.op) << c.clause;
    EXPECT_EQ(chip.values, c.values) << c.clause;
  }
}

// parseMoney returns cents or nullopt. A dot before three digits groups thousands ("1.234" is
// 123400), but "0.234" and "12,345" are rejected. One or two decimal digits read as cents with
// either mark. The U+2212 minus sign, the euro sign and spaces around the amount are accepted.
TEST(Money, ParsesAndFormatsAmounts) {
  const std::pair<const char*, std::optional<std::int64_t>> parsed[] = {
      {"1.234,56", 123456},     {"1,234.56", 123456},     {"12,5", 1250},
      {"1.234", 123400},        {"0.234", std::nullopt},  {"1.23", 123},
      {"1.234.567", 123456700}, {"1,2,3", std::nullopt},  {"\u221212,50 €", -1250},
      {" 12 ", 1200},           {"12,345", std::nullopt}, {"1.5", 150},
      {".", std::nullopt},      {"", std::nullopt},
  };
  for (const auto& [text, cents] : parsed) EXPECT_EQ(parseMoney(text), cents) << text;
  // Formatting writes two decimals, a no-break space before the euro sign, and U+2212 for
  // negatives.
  EXPECT_EQ(formatMoney(123456), "1.234,56\u00a0€");
  EXPECT_EQ(formatMoney(-5), "\u22120,05\u00a0€");
  EXPECT_EQ(formatMoney(0), "0,00\u00a0€");
}

}  // namespace
}  // namespace folian::lists
