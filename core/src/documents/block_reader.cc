/*
 * Turns Markdown-like text into a JSON array of block nodes (paragraphs, headings, code, quotes,
 * callouts, tables, lists and rules) whose inline content comes from readInlineAt. readBlocks
 * converts the text to UTF-16, caps its length, maps CR and CR LF to LF and splits it into Line
 * values. BlockReader::read then walks those lines once, choosing a block by its first non-blank
 * character and handing the lines to a method that returns the index of the next unread line.
 * Quotes, callouts and list items read their inner lines through the same read one depth deeper,
 * and past kMaxBlockDepth their content is kept as one flat paragraph. Every method shares one
 * ReadContext, which is told of each block, row and item through count(), keeps the heading ids
 * seen so far and carries a failed flag that stops every loop.
 */
#include <algorithm>
#include <optional>
#include <vector>

#include "documents/reader.h"
#include "folian/documents/markdown.h"
#include "folian/records/text.h"

namespace folian::documents {
namespace {

using json::Value;

// Counts every character isSpace accepts, with no limit, unlike leadingBlanks, which counts only
// spaces and stops at its max.
std::size_t leadingWhitespace(U16 line) {
  std::size_t i = 0;
  while (i < line.size() && isSpace(line[i])) ++i;
  return i;
}

// A line with its leading white space counted once: nested blocks see the
// same line again and again, cut by their markers, and a line of a deeply
// indented list may be mostly blanks.
struct Line {
  // lead is measured once here; the cutting constructor derives it by subtraction, so cut must not
  // exceed lead, and list children are cut by at most their lead.
  Line(U16 t, std::size_t i) : text(t), index(i), lead(leadingWhitespace(t)) {}
  // The line without its first `cut` characters, all of them white space.
  Line(const Line& line, std::size_t cut)
      : text(line.text.substr(cut)), index(line.index), lead(line.lead - cut) {}

  U16 text;
  std::size_t index;  // line number in the whole text
  std::size_t lead;   // leading white space
};
using Lines = std::vector<Line>;

bool isBlank(U16 line) {
  return std::all_of(line.begin(), line.end(),
                     [](char16_t c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// Blank characters are white space, so only a line of white space can be blank.
bool isBlank(const Line& line) { return line.lead == line.text.size() && isBlank(line.text); }

// The first non-blank character among the first four, 0 when none.
char16_t leadOf(U16 line) {
  for (std::size_t i = 0; i < line.size() && i < 4; ++i)
    if (line[i] != ' ') return line[i];
  return 0;
}

// The block tests pass a max of 3, so a marker may sit behind at most three spaces; a tab ends the
// count.
std::size_t leadingBlanks(U16 line, std::size_t max) {
  std::size_t i = 0;
  while (i < line.size() && i < max && line[i] == ' ') ++i;
  return i;
}

bool isBlankOrTab(char16_t c) { return c == ' ' || c == '\t'; }

// An opening code fence: its marker character, the length of the marker run, and the info word
// that becomes the block's lang.
struct Fence {
  char16_t ch;
  std::size_t length;
  U16 info;
};

// Accepts up to three spaces, a run of at least three backticks or tildes, then at most one word
// of ASCII letters, digits, "_", "+" or "-", with only blanks around it. "```c++" gives {'`', 3,
// "c++"}; "```js title" is no fence, since text is left after the word.
std::optional<Fence> openingFence(U16 line) {
  std::size_t i = leadingBlanks(line, 3);
  if (i >= line.size() || (line[i] != '`' && line[i] != '~')) return std::nullopt;
  char16_t ch = line[i];
  std::size_t j = i;
  while (j < line.size() && line[j] == ch) ++j;
  if (j - i < 3) return std::nullopt;
  std::size_t k = j;
  while (k < line.size() && isBlankOrTab(line[k])) ++k;
  std::size_t w = k;
  while (w < line.size() &&
         (isAsciiAlnum(line[w]) || line[w] == '_' || line[w] == '+' || line[w] == '-'))
    ++w;
  std::size_t e = w;
  while (e < line.size() && isBlankOrTab(line[e])) ++e;
  if (e != line.size()) return std::nullopt;
  return Fence{ch, j - i, line.substr(k, w - k)};
}

// After trimming, a closing line must be a run of the fence's own character at least as long as
// the opening run: "````" closes a "```" fence, and "~~~" does not.
bool closesFence(U16 line, const Fence& fence) {
  U16 t = trimSpace(line);
  if (t.size() < fence.length) return false;
  return std::all_of(t.begin(), t.end(), [&](char16_t c) { return c == fence.ch; });
}

struct HeadingLine {
  int level;
  U16 text;
};

// Up to three spaces, one to six "#" and then a blank or tab are needed, so a bare "#" or "#tag"
// is not a heading.
std::optional<HeadingLine> headingLine(U16 line) {
  std::size_t i = leadingBlanks(line, 3);
  std::size_t j = i;
  while (j < line.size() && line[j] == '#') ++j;
  if (j == i || j - i > 6 || j >= line.size() || !isBlankOrTab(line[j])) return std::nullopt;
  U16 text = line.substr(j);
  while (!text.empty() && isBlankOrTab(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlankOrTab(text.back())) text.remove_suffix(1);
  // A closing run of "#" is dropped only when a blank precedes it or it is all of the text: "##
  // Title ##" gives "Title", "## C#" keeps "C#", and "## ###" gives empty text.
  std::size_t h = text.size();
  while (h > 0 && text[h - 1] == '#') --h;
  if (h < text.size() && (h == 0 || isBlankOrTab(text[h - 1]))) {
    text = text.substr(0, h);
    while (!text.empty() && isBlankOrTab(text.back())) text.remove_suffix(1);
  }
  return HeadingLine{static_cast<int>(j - i), text};
}

// A tab or any other character rejects the line, but spaces may fall between the markers, so "- -
// -" counts three markers and is read as a rule before the list test sees it.
bool isThematicBreak(U16 line) {
  std::size_t i = leadingBlanks(line, 3);
  if (i >= line.size()) return false;
  char16_t ch = line[i];
  if (ch != '-' && ch != '*' && ch != '_') return false;
  std::size_t count = 0;
  for (; i < line.size(); ++i) {
    if (line[i] == ch) {
      ++count;
    } else if (line[i] != ' ') {
      return false;
    }
  }
  return count >= 3;
}

// The rest of a quote line after ">" and one following blank.
std::optional<U16> quoteContent(U16 line) {
  std::size_t i = leadingBlanks(line, 3);
  if (i >= line.size() || line[i] != '>') return std::nullopt;
  ++i;
  if (i < line.size() && line[i] == ' ') ++i;
  return line.substr(i);
}

// indent is the marker's column after the leading white space, start is the parsed number (1 for
// bullets), and text is what follows the marker and its blanks.
struct ListLine {
  std::size_t indent;
  bool ordered;
  double start;
  U16 text;
};

// lead is where the marker must sit. A bullet, or one to nine digits followed by "." or ")", must
// be followed by at least one blank or tab, so "-" alone or "1.x" is no item. With nine digits at
// most, start stays exact in a double; "12) a" gives ordered, start 12, text "a".
std::optional<ListLine> listLine(U16 line, std::size_t lead) {
  std::size_t i = lead;
  std::size_t indent = i;
  if (i >= line.size()) return std::nullopt;
  bool ordered = false;
  double start = 1;
  if (line[i] == '-' || line[i] == '*' || line[i] == '+') {
    ++i;
  } else {
    std::size_t d = i;
    while (d < line.size() && isAsciiDigit(line[d])) ++d;
    if (d == i || d - i > 9 || d >= line.size() || (line[d] != '.' && line[d] != ')'))
      return std::nullopt;
    ordered = true;
    start = 0;
    for (std::size_t k = i; k < d; ++k) start = start * 10 + (line[k] - '0');
    i = d + 1;
  }
  std::size_t t = i;
  while (t < line.size() && isBlankOrTab(line[t])) ++t;
  if (t == i) return std::nullopt;
  return ListLine{indent, ordered, start, line.substr(t)};
}

// A list line that starts a list where blocks start: its lead is a marker.
std::optional<ListLine> listStart(U16 line) {
  char16_t lead = leadOf(line);
  if (lead != '-' && lead != '*' && lead != '+' && !isAsciiDigit(lead)) return std::nullopt;
  return listLine(line, leadingWhitespace(line));
}

// Only fences, headings, quotes and list starts end a paragraph early; rules and tables do not, so
// "---" or a table row right under text is joined into the paragraph.
bool startsInterruptingBlock(U16 line) {
  char16_t lead = leadOf(line);
  if ((lead == '`' || lead == '~') && openingFence(line)) return true;
  if (lead == '#' && headingLine(line)) return true;
  if (lead == '>') return true;
  return listStart(line).has_value();
}

// Cells of a table row: one leading and one unescaped trailing "|" removed,
// split at unescaped "|", "\|" read as "|", each trimmed.
std::vector<std::u16string> splitRow(U16 line) {
  U16 t = trimSpace(line);
  if (!t.empty() && t.front() == '|') t.remove_prefix(1);
  // A trailing "|" escaped by a backslash stays in the last cell. For "| a | b\|c |" the cells are
  // "a" and "b|c", and "||" leaves one empty cell.
  if (!t.empty() && t.back() == '|' && (t.size() < 2 || t[t.size() - 2] != '\\'))
    t.remove_suffix(1);
  std::vector<std::u16string> cells(1);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == '|') {
      cells.back().push_back('|');
      ++i;
    } else if (t[i] == '|') {
      cells.emplace_back();
    } else {
      cells.back().push_back(t[i]);
    }
  }
  for (std::u16string& cell : cells) cell = std::u16string(trimSpace(cell));
  return cells;
}

// One or more dashes with an optional colon at either end; ":" or "::" alone fail.
bool isDelimiterCell(U16 cell) {
  if (!cell.empty() && cell.front() == ':') cell.remove_prefix(1);
  if (!cell.empty() && cell.back() == ':') cell.remove_suffix(1);
  return !cell.empty() &&
         std::all_of(cell.begin(), cell.end(), [](char16_t c) { return c == '-'; });
}

std::optional<std::vector<std::u16string>> delimiterRow(U16 line) {
  // A row with no dash cannot be a delimiter row, so splitting is skipped.
  if (line.find(u'-') == U16::npos) return std::nullopt;
  std::vector<std::u16string> cells = splitRow(line);
  for (const std::u16string& cell : cells)
    if (!isDelimiterCell(cell)) return std::nullopt;
  return cells;
}

// "-:" is right, ":-" left, ":-:" center, and plain dashes give null; right needs at least two
// characters.
Value alignOf(U16 cell) {
  bool left = !cell.empty() && cell.front() == ':';
  bool right = cell.size() > 1 && cell.back() == ':';
  if (left && right) return "center";
  if (right) return "right";
  if (left) return "left";
  return nullptr;
}

// Every block method takes the index of the block's first line, appends one node to out and
// returns the index of the first line it did not use.
class BlockReader {
 public:
  explicit BlockReader(ReadContext& ctx) : ctx_(ctx) {}

  // depth counts enclosing quotes, callouts and list items, starting at 0 at the top. The tests
  // run in a fixed order, so a line that could start two kinds of block goes to the earlier test:
  // "***" is a rule, not a list.
  json::Array read(const Lines& lines, int depth) {
    json::Array out;
    std::size_t i = 0;
    const std::size_t n = lines.size();
    while (i < n && !ctx_.failed) {
      U16 line = lines[i].text;
      if (isBlank(lines[i])) {
        ++i;
        continue;
      }
      // leadOf sees only the first four characters, so a line behind four or more spaces, or
      // behind a tab, starts no fence, heading, rule, quote or list and falls through to the table
      // test or a paragraph.
      char16_t lead = leadOf(line);
      ctx_.count();
      if (lead == '`' || lead == '~') {
        if (std::optional<Fence> fence = openingFence(line)) {
          i = code(lines, i, *fence, out);
          continue;
        }
      }
      if (lead == '#') {
        if (std::optional<HeadingLine> h = headingLine(line)) {
          out.push_back(heading(*h));
          ++i;
          continue;
        }
      }
      if ((lead == '-' || lead == '*' || lead == '_') && isThematicBreak(line)) {
        out.push_back(Value::object({{"type", "hr"}}));
        ++i;
        continue;
      }
      if (lead == '>') {
        i = quote(lines, i, depth, out);
        continue;
      }
      // A table needs a "|" in its first line and a delimiter row right below it; the first line
      // is not checked any further.
      if (line.find(u'|') != U16::npos && i + 1 < n) {
        if (std::optional<std::vector<std::u16string>> delimiter =
                delimiterRow(lines[i + 1].text)) {
          i = table(lines, i, *delimiter, out);
          continue;
        }
      }
      if (std::optional<ListLine> first = listStart(line)) {
        i = list(lines, i, *first, depth, out);
        continue;
      }
      i = paragraph(lines, i, out);
    }
    return out;
  }

 private:
  json::Array inlineOf(U16 text) { return readInlineAt(text, 0, ctx_); }

  // Lines are kept verbatim, indent included, and joined with LF. An unclosed fence takes every
  // line to the end; otherwise the closing line is consumed too.
  std::size_t code(const Lines& lines, std::size_t i, const Fence& fence, json::Array& out) {
    std::u16string body;
    std::size_t j = i + 1;
    for (; j < lines.size(); ++j) {
      if (closesFence(lines[j].text, fence)) break;
      if (j > i + 1) body.push_back('\n');
      body.append(lines[j].text);
    }
    out.push_back(
        Value::object({{"type", "code"}, {"lang", toUtf8(fence.info)}, {"v", toUtf8(body)}}));
    return j < lines.size() ? j + 1 : j;
  }

  // Ids are the slug of the heading text with "h-" in front, numbered per ReadContext, so when two
  // headings share a base "h-x" the second gets "h-x-2".
  Value heading(const HeadingLine& h) {
    std::string text = toUtf8(h.text);
    std::string base = records::slugify(text);
    // When the slug is "untitled" and the folded text has no ASCII letter or digit, "section" is
    // used instead; text with ASCII letters or digits keeps the slug it got.
    if (base == "untitled") {
      std::string folded = records::normalizeText(text);
      if (std::none_of(folded.begin(), folded.end(), [](char c) { return isAsciiAlnum(c); }))
        base = "section";
    }
    base = "h-" + base;
    int seen = ++ctx_.headingIds[base];
    std::string id = seen == 1 ? base : base + "-" + std::to_string(seen);
    return Value::object(
        {{"type", "heading"}, {"level", h.level}, {"c", Value(inlineOf(h.text))}, {"id", id}});
  }

  // Lines joined with blanks as one paragraph: how content nested too deep is kept.
  Value flatParagraph(const Lines& lines) {
    if (lines.size() == 1) {
      // One line is read where it stands, not copied first.
      return Value::object(
          {{"type", "p"}, {"c", Value(inlineOf(trimSpace(lines[0].text.substr(lines[0].lead))))}});
    }
    std::u16string joined;
    for (const Line& l : lines) {
      U16 t = trimSpace(l.text.substr(l.lead));
      if (t.empty()) continue;
      if (!joined.empty()) joined.push_back(' ');
      joined.append(t);
    }
    return Value::object({{"type", "p"}, {"c", Value(inlineOf(joined))}});
  }

  // Takes consecutive lines that start with ">" after up to three spaces, so a line without one
  // ends the quote and nothing continues it lazily. Inner lines keep their index in the whole
  // text, and ">>" leaves "> ..." inside, which is read as a nested quote.
  std::size_t quote(const Lines& lines, std::size_t i, int depth, json::Array& out) {
    Lines inner;
    std::size_t j = i;
    for (; j < lines.size(); ++j) {
      std::optional<U16> content = quoteContent(lines[j].text);
      if (!content) break;
      inner.emplace_back(*content, lines[j].index);
    }
    // At the depth limit the inner lines are neither parsed nor checked for a callout; they are
    // kept as one flat paragraph.
    if (depth >= kMaxBlockDepth) {
      out.push_back(
          Value::object({{"type", "quote"}, {"c", Value::array({flatParagraph(inner)})}}));
      return j;
    }
    if (std::optional<Value> c = callout(inner, depth)) {
      out.push_back(std::move(*c));
    } else {
      out.push_back(Value::object({{"type", "quote"}, {"c", Value(read(inner, depth + 1))}}));
    }
    return j;
  }

  // "[!KIND]", optionally "+" or "-", blanks and a title, on the first line.
  std::optional<Value> callout(const Lines& inner, int depth) {
    // inner is never empty here, because the quote's first line passed quoteContent after read saw
    // ">" as its lead.
    U16 first = inner.front().text;
    if (!first.starts_with(u"[!")) return std::nullopt;
    std::size_t k = 2;
    while (k < first.size() && isAsciiLetter(first[k])) ++k;
    // One to twenty ASCII letters must fill the brackets. The kind is upper-cased, and a following
    // "+" or "-" is skipped and not kept, so "[!note]- Read me" gives kind "NOTE" and title "Read
    // me"; the remaining lines are the callout's content.
    if (k == 2 || k - 2 > 20 || k >= first.size() || first[k] != ']') return std::nullopt;
    std::string kind;
    for (std::size_t p = 2; p < k; ++p)
      kind.push_back(static_cast<char>(first[p] >= 'a' ? first[p] - 32 : first[p]));
    std::size_t t = k + 1;
    if (t < first.size() && (first[t] == '+' || first[t] == '-')) ++t;
    U16 title = trimSpace(first.substr(t));
    Lines rest(inner.begin() + 1, inner.end());
    return Value::object({{"type", "callout"},
                          {"kind", kind},
                          {"title", Value(inlineOf(title))},
                          {"c", Value(read(rest, depth + 1))}});
  }

  // The column count comes from the head row. align and every body row are cut or padded to it,
  // missing cells becoming empty inline arrays and missing aligns null. Body rows run until a
  // blank line or a line with no "|".
  std::size_t table(const Lines& lines, std::size_t i, const std::vector<std::u16string>& delimiter,
                    json::Array& out) {
    std::vector<std::u16string> head = splitRow(lines[i].text);
    const std::size_t columns = head.size();
    json::Array align;
    for (std::size_t c = 0; c < columns; ++c)
      align.push_back(c < delimiter.size() ? alignOf(delimiter[c]) : Value());
    auto row = [&](const std::vector<std::u16string>& cells) {
      json::Array r;
      for (std::size_t c = 0; c < columns; ++c)
        r.push_back(Value(c < cells.size() ? inlineOf(cells[c]) : json::Array{}));
      return r;
    };
    json::Array rows;
    std::size_t j = i + 2;
    for (; j < lines.size() && !ctx_.failed; ++j) {
      U16 line = lines[j].text;
      if (isBlank(lines[j]) || line.find(u'|') == U16::npos) break;
      ctx_.count();
      rows.push_back(Value(row(splitRow(line))));
    }
    out.push_back(Value::object({{"type", "table"},
                                 {"align", Value(std::move(align))},
                                 {"head", Value(row(head))},
                                 {"rows", Value(std::move(rows))}}));
    return j;
  }

  // Items join one list while they share the first item's indent and ordered flag; bullet
  // characters and numbers may differ, and start is the first item's number.
  std::size_t list(const Lines& lines, std::size_t i, const ListLine& first, int depth,
                   json::Array& out) {
    const std::size_t indent = first.indent;
    const bool ordered = first.ordered;
    json::Array items;
    std::optional<ListLine> current = first;
    while (current && !ctx_.failed) {
      ctx_.count();
      const std::size_t lineIndex = lines[i].index;
      // The item's text where it stands, copied only when lines continue it.
      U16 text = current->text;
      std::u16string joined;
      Lines children;
      ++i;
      for (; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (isBlank(line)) break;
        std::optional<ListLine> nested = listLine(line.text, line.lead);
        // A list line at the item's indent, or left of it, belongs to this list or to an outer
        // one, so it ends the item.
        if (nested && nested->indent <= indent) break;
        // An unindented line that is not a list line continues the item's text after a space; the
        // text is copied into joined only on the first such line.
        if (line.lead == 0 && !nested) {
          if (joined.empty()) joined.assign(text);
          joined.push_back(' ');
          joined.append(trimSpace(line.text));
          text = joined;
          continue;
        }
        // Any indented line, whether a list line or not, becomes a child line with up to indent +
        // 2 leading characters cut. So "- a" followed by "  b" gives item "a" with a child
        // paragraph "b", while "  - c" would give a nested list.
        children.emplace_back(line, std::min(indent + 2, line.lead));
      }
      items.push_back(item(text, lineIndex, children, depth));
      // The next item: directly, or after one blank line.
      current.reset();
      std::size_t j = i;
      // One blank line may separate items. A second blank line, or a line at another indent or of
      // the other kind, ends the list, and i stays on that line for the caller.
      if (j < lines.size() && isBlank(lines[j])) ++j;
      if (j < lines.size()) {
        std::optional<ListLine> next = listLine(lines[j].text, lines[j].lead);
        if (next && next->indent == indent && next->ordered == ordered) {
          current = next;
          i = j;
        }
      }
    }
    out.push_back(Value::object({{"type", "list"},
                                 {"ordered", ordered},
                                 {"start", first.start},
                                 {"items", Value(std::move(items))}}));
    return i;
  }

  // A "[ ]", "[x]" or "[X]" prefix followed by a blank or tab sets checked to false or true and is
  // removed; otherwise checked stays null. line is the item's first line in the whole text.
  Value item(U16 text, std::size_t lineIndex, const Lines& children, int depth) {
    text = trimSpace(text);
    Value checked;
    if (text.size() >= 4 && text[0] == '[' && text[2] == ']' &&
        (text[1] == ' ' || text[1] == 'x' || text[1] == 'X') && isBlankOrTab(text[3])) {
      checked = text[1] != ' ';
      text = trimSpace(text.substr(4));
    }
    json::Array nested;
    if (!children.empty()) {
      if (depth < kMaxBlockDepth) {
        nested = read(children, depth + 1);
      } else {
        nested.push_back(flatParagraph(children));
      }
    }
    return Value::object({{"checked", checked},
                          {"c", Value(inlineOf(text))},
                          {"children", Value(std::move(nested))},
                          {"line", static_cast<double>(lineIndex)}});
  }

  // A line with no continuation is read in place. Otherwise lines are joined until a blank line or
  // an interrupting block: each line is trimmed and separated by a space, or by LF when the line
  // before ended in two spaces, so "a  " then "b" gives "a\nb".
  std::size_t paragraph(const Lines& lines, std::size_t i, json::Array& out) {
    if (i + 1 == lines.size() || isBlank(lines[i + 1]) || startsInterruptingBlock(lines[i + 1].text)) {
      // One line is read where it stands, not copied first.
      out.push_back(Value::object({{"type", "p"}, {"c", Value(inlineOf(trimSpace(lines[i].text)))}}));
      return i + 1;
    }
    std::u16string joined;
    std::size_t j = i;
    bool hardBreak = false;
    for (; j < lines.size(); ++j) {
      U16 line = lines[j].text;
      if (isBlank(lines[j]) || (j > i && startsInterruptingBlock(line))) break;
      if (j > i) joined.push_back(hardBreak ? '\n' : ' ');
      joined.append(trimSpace(line));
      hardBreak = line.ends_with(u"  ");
    }
    out.push_back(Value::object({{"type", "p"}, {"c", Value(inlineOf(joined))}}));
    return j;
  }

  ReadContext& ctx_;
};

}  // namespace

json::Array readBlocks(std::string_view text, const ReadOptions& options) {
  // Only the first kMaxTextLength UTF-16 units are parsed; cut records whether anything was
  // dropped.
  std::u16string source = toUtf16(text);
  U16 kept = prefixUnits(source, kMaxTextLength);
  const bool cut = kept.size() < source.size();

  // CR LF and CR end lines as LF does; a text without CR is read where it is.
  std::u16string normal;
  U16 all = kept;
  // Looked for in the UTF-8 first, where the search takes many bytes at a step.
  if (text.find('\r') != std::string_view::npos && kept.find(u'\r') != U16::npos) {
    // A CR LF pair shrinks to one LF, so writing at n never overtakes reading at i; "a\r\nb\rc"
    // becomes "a\nb\nc".
    normal.resize(kept.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (kept[i] == '\r') {
        normal[n++] = '\n';
        if (i + 1 < kept.size() && kept[i + 1] == '\n') ++i;
      } else {
        normal[n++] = kept[i];
      }
    }
    normal.resize(n);
    all = normal;
  }
  Lines lines;
  // Every LF ends a line, so there is always at least one Line: an empty text gives one empty Line
  // and a trailing LF a final empty one. index counts from 0.
  for (std::size_t start = 0, index = 0;; ++index) {
    std::size_t nl = findUnit(all, u'\n', start);
    lines.emplace_back(all.substr(start, nl == U16::npos ? U16::npos : nl - start), index);
    if (nl == U16::npos) break;
    start = nl + 1;
  }

  ReadContext ctx;
  ctx.foreign = options.foreign;
  ctx.maxNodes = options.maxNodes;
  // Offsets are into the text as given: none when its line ends were changed.
  if (options.slices && all.data() == kept.data()) ctx.source = kept;
  json::Array blocks = BlockReader(ctx).read(lines, 0);
  // The notice is one more counted block and is added only when count() still returns true.
  if (cut && ctx.count()) {
    blocks.push_back(
        Value::object({{"type", "p"}, {"c", Value::array({textNode(std::string(kCutNotice))})}}));
  }
  if (options.slices) *options.slices = ctx.failed ? 0 : ctx.slices;
  // On failure every block is dropped, and one plain paragraph holds the first kFallbackLength
  // units of the original text with its line ends unchanged; the slice count is set to 0 as well.
  if (ctx.failed) {
    U16 head = prefixUnits(source, kFallbackLength);
    return json::Array{
        Value::object({{"type", "p"}, {"c", Value::array({textNode(toUtf8(head))})}})};
  }
  return blocks;
}

}  // namespace folian::documents
