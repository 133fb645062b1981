// Plain-text reductions of the node trees: previews, counts and outlines.
#include <algorithm>
#include <functional>

#include "documents/utf16.h"
#include "folian/documents/markdown.h"

namespace folian::documents {
namespace {

using json::Value;

// Put between table cells when a row becomes one piece of text.
const char kCellSeparator[] = " · ";

// Leaf nodes add their text. A wikilink shows its label, or its target when the label is missing
// or empty. Mentions and tags get back their @ or # sign. Any other type is treated as a container
// and read through its c children, so unknown wrappers still give their text.
void appendPlain(const json::Array& nodes, std::string& out) {
  for (const Value& node : nodes) {
    const std::string& type = node["type"].asString();
    if (type == "text" || type == "code") {
      out += node["v"].asString();
    } else if (type == "br") {
      out += ' ';
    } else if (type == "wikilink") {
      const Value* label = node.find("label");
      out += label && !label->asString().empty() ? label->asString() : node["target"].asString();
    } else if (type == "mention") {
      out += "@" + node["handle"].asString();
    } else if (type == "tag") {
      out += "#" + node["tag"].asString();
    } else if (type == "invoice") {
      out += node["raw"].asString();
    } else {
      appendPlain(node["c"].items(), out);
    }
  }
}

// For example, cells "a" and "b" give "a · b".
std::string rowText(const json::Array& cells) {
  std::string out;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += kCellSeparator;
    out += inlinePlainText(cells[i].items());
  }
  return out;
}

// Collects plain-text pieces of blocks in document order until `done` says so.
class Collector {
 public:
  // withCode lets code blocks count, and withCalloutTitle adds a callout's title before its body.
  // done receives the collected length in UTF-16 units and stops collecting once it returns true.
  Collector(bool withCode, bool withCalloutTitle, std::function<bool(std::size_t)> done)
      : withCode_(withCode), withCalloutTitle_(withCalloutTitle), done_(std::move(done)) {}

  void blocks(const json::Array& nodes) {
    for (const Value& node : nodes) {
      // Checked before each block, so a long document stops as soon as the limit is met.
      if (full()) return;
      block(node);
    }
  }

  void block(const Value& node) {
    const std::string& type = node["type"].asString();
    if (type == "p" || type == "heading") {
      add(inlinePlainText(node["c"].items()));
    } else if (type == "list") {
      // Each item adds its own line and then its nested children, depth first, so the pieces keep
      // document order.
      for (const Value& item : node["items"].items()) {
        if (full()) return;
        add(inlinePlainText(item["c"].items()));
        blocks(item["children"].items());
      }
    } else if (type == "quote") {
      blocks(node["c"].items());
    } else if (type == "callout") {
      if (withCalloutTitle_) add(inlinePlainText(node["title"].items()));
      blocks(node["c"].items());
    } else if (type == "table") {
      // The head row, then each body row, becomes one piece.
      add(rowText(node["head"].items()));
      for (const Value& row : node["rows"].items()) {
        if (full()) return;
        add(rowText(row.items()));
      }
    } else if (type == "code" && withCode_) {
      add(node["v"].asString());
    }
  }

  // The pieces joined with blanks, white space collapsed, cut to `limit`.
  std::string result(std::size_t limit) const {
    // prefixUnits keeps a surrogate pair whole at the cut, so the result may be one unit short of
    // the limit.
    return toUtf8(prefixUnits(collapseSpace(text_), limit));
  }

 private:
  // The length is counted in UTF-16 units, matching the limits of the reader.
  bool full() const { return done_(text_.size()); }

  void add(const std::string& piece) {
    if (full()) return;
    // Pieces are joined by one blank; runs of spaces are collapsed only in result().
    if (!text_.empty()) text_.push_back(' ');
    text_ += toUtf16(piece);
  }

  bool withCode_;
  bool withCalloutTitle_;
  std::function<bool(std::size_t)> done_;
  std::u16string text_;
};

}  // namespace

std::string inlinePlainText(const json::Array& nodes) {
  std::string out;
  appendPlain(nodes, out);
  return out;
}

bool isNumericCell(const json::Array& cell) {
  std::u16string text = toUtf16(inlinePlainText(cell));
  U16 t = trimSpace(text);
  // A cell is numeric when its trimmed text is at most 32 units and holds at least one ASCII
  // digit. So "12 kg" counts, but a long sentence with a year in it does not.
  return t.size() <= 32 &&
         std::any_of(t.begin(), t.end(), [](char16_t c) { return isAsciiDigit(c); });
}

std::string excerpt(std::string_view text, std::size_t limit) {
  std::u16string all = toUtf16(text);
  // Only a prefix is parsed: eight units per wanted unit, but never fewer than 4000, and the
  // product is capped to avoid overflow. A limit of 200 reads 4000 units, and a limit of 1000
  // reads 8000.
  std::size_t read = std::max(limit > SIZE_MAX / 8 ? SIZE_MAX : limit * 8, std::size_t{4000});
  json::Array blocks = readBlocks(toUtf8(prefixUnits(all, read)));
  // Collection goes on until the text is longer than the limit; result then cuts it to exactly the
  // limit.
  Collector collector(true, true, [limit](std::size_t length) { return length > limit; });
  collector.blocks(blocks);
  return collector.result(limit);
}

std::vector<Heading> headings(std::string_view text) {
  std::vector<Heading> out;
  for (const Value& block : readBlocks(text)) {
    if (block["type"].asString() != "heading") continue;
    out.push_back({block["id"].asString(), static_cast<int>(block["level"].asNumber()),
                   inlinePlainText(block["c"].items())});
  }
  return out;
}

std::vector<Section> sections(std::string_view text) {
  std::vector<Section> out;
  json::Array blocks = readBlocks(text);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const Value& h = blocks[i];
    if (h["type"].asString() != "heading") continue;
    // A heading's preview takes only the blocks up to the next heading of any level. It leaves out
    // code and callout titles and stops at kPreviewLength units.
    Collector collector(false, false, [](std::size_t length) { return length >= kPreviewLength; });
    for (std::size_t j = i + 1; j < blocks.size() && blocks[j]["type"].asString() != "heading"; ++j)
      collector.block(blocks[j]);
    out.push_back({h["id"].asString(), static_cast<int>(h["level"].asNumber()),
                   inlinePlainText(h["c"].items()), collector.result(kPreviewLength)});
  }
  return out;
}

// Flips the checkbox of a task item on the given zero-based line. The text comes back unchanged
// when the line does not exist or is not a task item.
std::string toggleTask(std::string_view text, std::size_t line) {
  // Find where the line starts, counting CR LF, CR and LF as line ends.
  std::size_t pos = 0;
  for (std::size_t n = 0; n < line; ++n) {
    std::size_t end = text.find_first_of("\r\n", pos);
    // There are fewer lines than asked for.
    if (end == std::string_view::npos) return std::string(text);
    // CR LF is stepped over as one line end, so it is not counted as two lines.
    pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  std::size_t i = pos;
  auto blank = [&](std::size_t p) {
    return p < text.size() && (text[p] == ' ' || text[p] == '\t');
  };
  while (blank(i)) ++i;
  // A bullet marker is -, * or +. Otherwise an ordered marker of one to nine digits followed by
  // "." or ")" is needed.
  if (i < text.size() && (text[i] == '-' || text[i] == '*' || text[i] == '+')) {
    ++i;
  } else {
    std::size_t d = i;
    while (d < text.size() && text[d] >= '0' && text[d] <= '9') ++d;
    if (d == i || d - i > 9 || d >= text.size() || (text[d] != '.' && text[d] != ')'))
      return std::string(text);
    i = d + 1;
  }
  std::size_t b = i;
  while (blank(i)) ++i;
  // At least one blank must follow the marker, then three characters in the form [c].
  if (i == b || i + 2 >= text.size() || text[i] != '[' || text[i + 2] != ']')
    return std::string(text);
  char box = text[i + 1];
  if (box != ' ' && box != 'x' && box != 'X') return std::string(text);
  std::string out(text);
  // A space becomes x, and x or X becomes a space; for example "- [ ] Buy" becomes "- [x] Buy".
  // Only that one byte changes, so offsets and line endings stay put.
  out[i + 1] = box == ' ' ? 'x' : ' ';
  return out;
}

}  // namespace folian::documents
