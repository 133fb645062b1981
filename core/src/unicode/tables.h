// Unicode Character Database tables generated at build time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace folian::unicode::tables {

struct Decomposition {
  char32_t cp;
  std::uint16_t offset;  // into kDecompositionData
  std::uint8_t length;
};
struct CombiningClass {
  char32_t cp;
  std::uint8_t ccc;
};
struct Mapping {
  char32_t from;
  char32_t to;
};
struct Range {
  char32_t first;
  char32_t last;
};

// Canonical decompositions, fully expanded, sorted by code point.
extern const Decomposition kDecompositions[];
extern const std::size_t kDecompositionsSize;
extern const char32_t kDecompositionData[];
extern const std::size_t kDecompositionDataSize;
// Non-zero canonical combining classes, sorted by code point.
extern const CombiningClass kCombiningClasses[];
extern const std::size_t kCombiningClassesSize;
// Simple lower-case mappings, sorted by code point.
extern const Mapping kLowerCase[];
extern const std::size_t kLowerCaseSize;
// Sorted, disjoint code point ranges.
extern const Range kLetters[];
extern const std::size_t kLettersSize;
extern const Range kDecimalDigits[];
extern const std::size_t kDecimalDigitsSize;
extern const Range kCased[];
extern const std::size_t kCasedSize;
extern const Range kCaseIgnorable[];
extern const std::size_t kCaseIgnorableSize;

}  // namespace folian::unicode::tables
