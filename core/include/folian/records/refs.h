// References written in text: wiki links, mentions, tags and invoice numbers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folian::records {

struct Ref {
  std::string kind;  // "wikilink", "mention", "tag" or "invoice"
  std::string raw;   // the text as written
  std::string key;   // "page:…", "person:…", "tag:…" or "invoice:<n>/<yyyy>"
  std::size_t start = 0;  // UTF-16 offsets into the whole text
  std::size_t end = 0;
  std::optional<std::string> label;  // a wiki link's trimmed label

  bool operator==(const Ref&) const = default;
};

// Every reference in a text, in order, skipping fenced code blocks and inline
// code spans. Works line by line in time linear in the text's length.
std::vector<Ref> scanRefs(std::string_view text);

}  // namespace folian::records
