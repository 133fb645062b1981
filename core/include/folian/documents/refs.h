// References in text together with the records they point to.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folian/records/refs.h"

namespace folian::documents {

// Answers a reference key ("page:…", "person:…", "tag:…", "invoice:…") with
// the id of the record it names, or nothing.
using RefResolver = std::function<std::optional<std::string>(std::string_view key)>;

struct ResolvedRef {
  records::Ref ref;
  std::optional<std::string> target;  // the record's id; nothing when unresolved
};

// Every reference of the text (code skipped, UTF-16 offsets) with its target.
// An empty resolver resolves nothing.
std::vector<ResolvedRef> extractRefs(std::string_view text, const RefResolver& resolve);

}  // namespace folian::documents
