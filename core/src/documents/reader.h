// What the block reader and the inline reader share.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "documents/utf16.h"
#include "folian/json.h"

namespace folian::documents {

struct ReadContext {
  bool foreign = false;
  std::size_t maxNodes = 0;
  std::size_t nodes = 0;
  bool failed = false;
  // The text being read, when long text nodes may be answered as offsets
  // into it (null otherwise), and how many were.
  U16 source;
  std::size_t slices = 0;
  // Headings seen per id base, for "-2", "-3", … on repeats.
  std::unordered_map<std::string, int> headingIds;

  // Counts one more node; false (and failed from then on) past the budget.
  bool count() {
    if (++nodes > maxNodes) failed = true;
    return !failed;
  }
};

json::Value textNode(std::string v);

// Text nodes at least this long that stand unchanged in the text are answered
// as {"type":"text","at":offset,"n":length} when slices are asked for.
constexpr std::size_t kMinSliceLength = 32;

// The inline nodes of `text` read at `depth` (0 for a paragraph).
json::Array readInlineAt(U16 text, int depth, ReadContext& ctx);

}  // namespace folian::documents
