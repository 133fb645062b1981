// The markdown reader of stored texts and the plain-text reductions built on
// it. Nodes are JSON values in the shapes the front end renders:
//
//   blocks  {"type":"p","c":[…]}  {"type":"heading","level":n,"c":[…],"id":"h-…"}
//           {"type":"hr"}  {"type":"code","lang":"…","v":"…"}  {"type":"quote","c":[…]}
//           {"type":"callout","kind":"NOTE","title":[…],"c":[…]}
//           {"type":"list","ordered":b,"start":n,"items":[{"checked":null|b,"c":[…],
//                                                           "children":[…],"line":n}]}
//           {"type":"table","align":["left"|"right"|"center"|null,…],"head":[cell…],
//            "rows":[[cell…]…]}   (a cell is a list of inline nodes)
//   inline  {"type":"text","v"}  {"type":"br"}  {"type":"code","v"}
//           {"type":"strong"|"em"|"del","c"}  {"type":"link","href","external","c"}
//           {"type":"wikilink","target","label"?,"key"}  {"type":"mention","handle","key"}
//           {"type":"tag","tag","key"}  {"type":"invoice","no","year","raw","key"}
//
// Every length, limit and offset counts UTF-16 code units. Ill-formed UTF-8 is
// read with U+FFFD in place of each bad sequence. The readers never fail and
// run in time linear in the length of the text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folian/json.h"

namespace folian::documents {

// Longer texts are cut to this many characters and end with kCutNotice.
constexpr std::size_t kMaxTextLength = 1'048'576;
inline constexpr std::string_view kCutNotice = "… (page cut at 1 MB)";
// Characters of the input kept by the single-paragraph fallback.
constexpr std::size_t kFallbackLength = 10'000;
// Quotes, callouts and list items nest this deep; deeper content is one paragraph.
constexpr int kMaxBlockDepth = 8;
// Emphasis and link texts nest this deep; deeper markers are literal.
constexpr int kMaxInlineDepth = 4;
// More nodes than this count as an internal failure of the block reader.
constexpr std::size_t kMaxNodes = 4'000'000;

struct ReadOptions {
  // Text from outside the workspace: no wiki links, mentions, tags, invoice
  // references or internal links.
  bool foreign = false;
  std::size_t maxNodes = kMaxNodes;
  // When set, text nodes of 32 or more characters that stand unchanged in the
  // text are answered as {"type":"text","at":offset,"n":length}, offset and
  // length in UTF-16 units of the text (each ill-formed UTF-8 sequence one
  // U+FFFD), and counted here: a reader holding the text slices them from it
  // instead of receiving a copy.
  std::size_t* slices = nullptr;
};

// The block nodes of a text. Any internal failure (including more than
// `maxNodes` nodes) gives one paragraph holding the first kFallbackLength
// characters of the text.
json::Array readBlocks(std::string_view text, const ReadOptions& options = {});

// The inline nodes of one paragraph's text; "\n" is a hard line break.
json::Array readInline(std::string_view text, bool foreign = false);

struct Address {
  std::string href;
  bool external = false;
};

// The trimmed address when it starts with "#/" (internal) or, in any case,
// with "http:", "https:" (external) or "mailto:" (not external); else nothing.
std::optional<Address> acceptAddress(std::string_view text);

// Text of inline nodes as a reader would see it: labels or targets of wiki
// links, "@handle", "#tag", an invoice's raw text, a blank for a line break.
std::string inlinePlainText(const json::Array& nodes);

// True when a table cell's trimmed plain text has at most 32 characters and
// an ASCII digit.
bool isNumericCell(const json::Array& cell);

constexpr std::size_t kDefaultExcerptLimit = 400;

// At most `limit` characters of plain text from the start of a document, for
// previews and counts.
std::string excerpt(std::string_view text, std::size_t limit = kDefaultExcerptLimit);

struct Heading {
  std::string id;
  int level = 1;
  std::string title;
};

// The top-level headings in order.
std::vector<Heading> headings(std::string_view text);

constexpr std::size_t kPreviewLength = 180;

struct Section {
  std::string id;
  int level = 1;
  std::string title;
  std::string preview;  // at most kPreviewLength characters
};

// Each top-level heading with a preview of the blocks under it.
std::vector<Section> sections(std::string_view text);

// The text with the task box on line `line` (0-based; CR LF, CR and LF end
// lines) swapped between "[ ]" and "[x]"; unchanged when that line holds no
// task item. Line ends are kept as they are.
std::string toggleTask(std::string_view text, std::size_t line);

}  // namespace folian::documents
