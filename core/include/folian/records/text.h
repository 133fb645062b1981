// Text folding and slugs: how titles, names and search words are compared
// and how readable keys are made from them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace folian::records {

// Folds a text for comparison: canonical decomposition, combining marks
// U+0300–U+036F removed, đ/Đ→d, ł/Ł→l, ß→ss, ø/Ø→o, lower case, white-space
// runs collapsed to one space and both ends trimmed.
std::string normalizeText(std::string_view text);

constexpr std::size_t kDefaultSlugLength = 60;

// A slug of a-z, 0-9 and single dashes, at most `maxLength` characters,
// "untitled" when nothing is left.
std::string slugify(std::string_view text, std::size_t maxLength = kDefaultSlugLength);

}  // namespace folian::records
