/*
 * Finds references in note text: wiki links "[[title|label]]", "@" mentions, "#" tags and invoice
 * numbers such as "12/24". Each one is returned as a Ref with its raw UTF-8 text, a normalized
 * key, and start and end offsets counted in UTF-16 units over the whole text. scanRefs decodes the
 * text to code points, walks it line by line, skips fenced code blocks, and hands every other line
 * to a LineScanner. The scanner masks the line's inline code spans, then tries a matcher at each
 * remaining character. A matcher returns the end of its match, or 0 so the scan moves on by one
 * character.
 */
#include "folian/records/refs.h"

#include <unordered_map>

#include "folian/records/text.h"
#include "folian/unicode.h"

namespace folian::records {
namespace {

using unicode::isAsciiWordChar;

bool isAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool isAsciiAlnum(char32_t c) { return isAsciiLetter(c) || isAsciiDigit(c); }
bool isHandleChar(char32_t c) { return isAsciiAlnum(c) || c == '-'; }

// Only called on handle characters (ASCII letters, digits, '-'), so the narrowing cast keeps every
// character. Uppercase is lowered by adding 32 and trailing dashes are dropped, so "@Ana-" and
// "@ana" share the key person:ana.
std::string asciiLowerTrimDashes(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

// A fence line: up to three spaces, then three or more backticks or tildes.
struct Fence {
  char32_t ch = 0;
  std::size_t length = 0;
};

// Only the marker run is checked, so anything after it, such as an info string, is allowed on an
// opening line. Four leading spaces fail because at most three are skipped.
std::optional<Fence> openingFence(std::u32string_view line) {
  std::size_t i = 0;
  while (i < line.size() && i < 3 && line[i] == ' ') ++i;
  if (i >= line.size() || (line[i] != '`' && line[i] != '~')) return std::nullopt;
  char32_t ch = line[i];
  std::size_t n = 0;
  while (i + n < line.size() && line[i + n] == ch) ++n;
  if (n < 3) return std::nullopt;
  return Fence{ch, n};
}

// A closer must use the same character, be at least as long as the opener, and have only spaces,
// tabs or '\r' after its run. For an opener of "````", "```" does not close it but "`````" does.
// find() lands on the run because openingFence proved only spaces come before it.
bool closesFence(std::u32string_view line, const Fence& fence) {
  std::optional<Fence> f = openingFence(line);
  if (!f || f->ch != fence.ch || f->length < fence.length) return false;
  std::size_t i = line.find(fence.ch);
  while (i < line.size() && line[i] == fence.ch) ++i;
  for (; i < line.size(); ++i)
    if (line[i] != ' ' && line[i] != '\t' && line[i] != '\r') return false;
  return true;
}

// Marks the code spans of a line: a run of n backticks up to the next run of
// exactly n backticks. An unclosed run is plain text.
std::vector<bool> codeMask(std::u32string_view line) {
  std::vector<bool> code(line.size(), false);
  struct Run {
    std::size_t pos, len;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] != '`') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < line.size() && line[j] == '`') ++j;
    runs.push_back({i, j - i});
    i = j;
  }
  // nextSame[k]: the next run with the same length as run k.
  std::vector<std::size_t> nextSame(runs.size(), SIZE_MAX);
  std::unordered_map<std::size_t, std::size_t> latest;
  // Walking backwards, latest holds for each run length the nearest run seen so far to the right,
  // so each run learns its partner in one pass instead of searching ahead; lines full of backticks
  // stay linear.
  for (std::size_t k = runs.size(); k-- > 0;) {
    auto it = latest.find(runs[k].len);
    if (it != latest.end()) nextSame[k] = it->second;
    latest[runs[k].len] = k;
  }
  // Runs are paired left to right: an opener covers everything through its partner's last
  // backtick, and runs inside that span are skipped, not reused. For "``a ` @x`` @y" the two-tick
  // runs pair up and hide both the single tick and @x.
  for (std::size_t k = 0; k < runs.size();) {
    std::size_t close = nextSame[k];
    if (close == SIZE_MAX) {
      ++k;
      continue;
    }
    for (std::size_t i = runs[k].pos; i < runs[close].pos + runs[close].len; ++i) code[i] = true;
    k = close + 1;
  }
  return code;
}

class LineScanner {
 public:
  // offsets_[i] is the UTF-16 offset, within the whole text, of code point i of the line. The
  // extra last slot holds the line's end, so emit and unitsBetween can take an exclusive end.
  LineScanner(std::u32string_view line, std::size_t base, std::vector<Ref>& out)
      : line_(line), out_(out) {
    offsets_.resize(line.size() + 1);
    std::size_t o = base;
    for (std::size_t i = 0; i < line.size(); ++i) {
      offsets_[i] = o;
      o += unicode::utf16Units(line[i]);
    }
    offsets_[line.size()] = o;
  }

  // Each maximal run of non-code characters is scanned as its own segment, so no match starts or
  // ends inside a code span.
  void scan() {
    std::vector<bool> code = codeMask(line_);
    std::size_t i = 0;
    while (i < line_.size()) {
      if (code[i]) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < line_.size() && !code[end]) ++end;
      scanSegment(i, end);
      i = end;
    }
  }

 private:
  // The look-behind ignores segment limits and treats the line start as a newline, so a match
  // right after a code span sees the closing backtick as its preceding character.
  char32_t before(std::size_t i) const { return i == 0 ? U'\n' : line_[i - 1]; }
  // Reads past the segment's end yield 0, which no matcher accepts, so every match stays inside
  // its segment.
  char32_t at(std::size_t i, std::size_t limit) const { return i < limit ? line_[i] : 0; }

  void scanSegment(std::size_t i, std::size_t limit) {
    while (i < limit) {
      std::size_t next = 0;
      switch (line_[i]) {
        case '[': next = wikiLink(i, limit); break;
        case '@': next = mention(i, limit); break;
        case '#': next = tag(i, limit); break;
        default:
          if (isAsciiDigit(line_[i])) next = invoice(i, limit);
      }
      // A failed matcher advances one character, so a '[' that starts no link may still be
      // followed by one that does.
      i = next ? next : i + 1;
    }
  }

  std::size_t unitsBetween(std::size_t a, std::size_t b) const { return offsets_[b] - offsets_[a]; }

  void emit(const char* kind, std::size_t start, std::size_t end, std::string key,
            std::optional<std::string> label = std::nullopt) {
    out_.push_back(Ref{kind, unicode::encodeUtf8(line_.substr(start, end - start)), std::move(key),
                       offsets_[start], offsets_[end], std::move(label)});
  }

  // "[[" title ("|" label)? "]]"; returns the end of the match, 0 for none.
  std::size_t wikiLink(std::size_t i, std::size_t limit) {
    if (at(i + 1, limit) != '[') return 0;
    auto isBreak = [](char32_t c) { return c == '\n' || c == '\r'; };
    std::size_t t = i + 2;
    std::size_t te = t;
    while (te < limit && line_[te] != '[' && line_[te] != ']' && line_[te] != '|' &&
           !isBreak(line_[te]))
      ++te;
    std::size_t titleUnits = unitsBetween(t, te);
    // Both limits count UTF-16 units, not code points, so a title of 200 characters outside the
    // BMP is 400 units and is refused.
    if (titleUnits < 1 || titleUnits > 200) return 0;
    std::optional<std::string> label;
    std::size_t close = te;
    if (at(te, limit) == '|') {
      std::size_t l = te + 1;
      std::size_t le = l;
      while (le < limit && line_[le] != '[' && line_[le] != ']' && !isBreak(line_[le])) ++le;
      std::size_t labelUnits = unitsBetween(l, le);
      if (labelUnits < 1 || labelUnits > 200) return 0;
      label = std::string(unicode::trim(unicode::encodeUtf8(line_.substr(l, le - l))));
      close = le;
    }
    if (at(close, limit) != ']' || at(close + 1, limit) != ']') return 0;
    std::size_t end = close + 2;
    std::string title(unicode::trim(unicode::encodeUtf8(line_.substr(t, te - t))));
    // An all-whitespace title such as "[[  ]]" trims to empty. Nothing is emitted, yet the match's
    // end is still returned, so the brackets are skipped as a whole.
    if (!title.empty()) emit("wikilink", i, end, "page:" + normalizeText(title), std::move(label));
    return end;
  }

  // Starts one past start, whose character the caller has already checked, and stops once the
  // handle reaches 64 characters, so a longer run of handle characters is cut at 64.
  std::size_t handleEnd(std::size_t start, std::size_t limit) const {
    std::size_t e = start + 1;
    while (e < limit && e - start < 64 && isHandleChar(line_[e])) ++e;
    return e;
  }

  std::size_t mention(std::size_t i, std::size_t limit) {
    char32_t b = before(i);
    // The preceding-character test keeps text like "ana@host" or "x.@y" from counting as a
    // mention. "@@a" matches nothing: the first '@' is not followed by a letter or digit, and the
    // second follows an '@'.
    if (isAsciiWordChar(b) || b == '@' || b == '.' || b == '&' || b == '/' || b == '-') return 0;
    if (!isAsciiAlnum(at(i + 1, limit))) return 0;
    std::size_t e = handleEnd(i + 1, limit);
    emit("mention", i, e, "person:" + asciiLowerTrimDashes(line_.substr(i + 1, e - i - 1)));
    return e;
  }

  std::size_t tag(std::size_t i, std::size_t limit) {
    char32_t b = before(i);
    if (isAsciiWordChar(b) || b == '#' || b == '&' || b == '/' || b == '-') return 0;
    // A tag must start with a letter, so "#1" and "#-x" stay plain text; later characters may be
    // digits or dashes.
    if (!isAsciiLetter(at(i + 1, limit))) return 0;
    std::size_t e = handleEnd(i + 1, limit);
    emit("tag", i, e, "tag:" + asciiLowerTrimDashes(line_.substr(i + 1, e - i - 1)));
    return e;
  }

  std::size_t invoice(std::size_t i, std::size_t limit) {
    char32_t b = before(i);
    if (isAsciiWordChar(b) || b == '/' || b == '.') return 0;
    std::size_t d = i;
    while (d < limit && isAsciiDigit(line_[d])) ++d;
    // One to three digits, then '/'. "1234/24" fails here, and each later digit in it is refused
    // by the look-behind.
    if (d - i > 3 || at(d, limit) != '/') return 0;
    auto freeAfter = [&](std::size_t p) {
      char32_t c = p < line_.size() ? line_[p] : 0;
      return !isAsciiWordChar(c) && c != '/';
    };
    std::size_t y = d + 1;
    auto digit = [&](std::size_t p) { return isAsciiDigit(at(p, limit)); };
    std::string year;
    std::size_t e = 0;
    // A four-digit year must begin with "20"; otherwise two digits are read as 20YY. Both forms
    // need a free character after them, so "12/2024" keeps its four-digit year and "12/245"
    // matches nothing.
    if (at(y, limit) == '2' && at(y + 1, limit) == '0' && digit(y + 2) && digit(y + 3) &&
        freeAfter(y + 4) && y + 4 <= limit) {
      year = unicode::encodeUtf8(line_.substr(y, 4));
      e = y + 4;
    } else if (digit(y) && digit(y + 1) && freeAfter(y + 2)) {
      year = "20" + unicode::encodeUtf8(line_.substr(y, 2));
      e = y + 2;
    } else {
      return 0;
    }
    std::size_t z = i;
    while (z + 1 < d && line_[z] == '0') ++z;
    std::string number = unicode::encodeUtf8(line_.substr(z, d - z));
    emit("invoice", i, e, "invoice:" + number + "/" + year);
    return e;
  }

  std::u32string_view line_;
  std::vector<Ref>& out_;
  std::vector<std::size_t> offsets_;
};

}  // namespace

std::vector<Ref> scanRefs(std::string_view text) {
  std::vector<Ref> refs;
  std::u32string all = unicode::decodeUtf8(text);
  std::u32string_view rest(all);
  std::size_t base = 0;
  std::optional<Fence> fence;
  while (true) {
    // Each '\n' ends a line. A '\r' before it stays part of the line, which closesFence accepts
    // after a closing run.
    std::size_t nl = rest.find(U'\n');
    std::u32string_view line = rest.substr(0, nl);
    // Fence state carries across lines: the opening line, the closing line and every line between
    // them yield no references.
    if (fence) {
      if (closesFence(line, *fence)) fence.reset();
    } else if ((fence = openingFence(line))) {
      // the fence line itself holds no references
    } else {
      LineScanner(line, base, refs).scan();
    }
    // base moves past the line's UTF-16 units plus one for the newline, which keeps offsets
    // aligned with the full text.
    for (char32_t c : line) base += unicode::utf16Units(c);
    if (nl == std::u32string_view::npos) break;
    base += 1;
    rest.remove_prefix(nl + 1);
  }
  return refs;
}

}  // namespace folian::records
