/*
 * Pairs each reference scanned from the text with the target the resolver gives for its key;
 * without a resolver every target is empty.
 */
#include "folian/documents/refs.h"

namespace folian::documents {

std::vector<ResolvedRef> extractRefs(std::string_view text, const RefResolver& resolve) {
  std::vector<ResolvedRef> out;
  for (records::Ref& ref : records::scanRefs(text)) {
    std::optional<std::string> target = resolve ? resolve(ref.key) : std::nullopt;
    out.push_back({std::move(ref), std::move(target)});
  }
  return out;
}

}  // namespace folian::documents
