/*
 * Parses a stretch of Markdown-like text into a JSON array of inline nodes: text, line breaks,
 * code, links, images (emitted as links), wiki links, mentions, tags, invoice numbers and
 * emphasis. InlineReader walks UTF-16 text once and dispatches on the character at each position
 * to a reader method. That method either consumes a construct and returns the index after it, or
 * returns npos so the character joins the running text. Plain text stays a view of the input until
 * a foreign piece forces a copy. Nested readers share one ReadContext, whose failed flag stops
 * every loop; readInline falls back to a truncated text node on failure.
 */
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "documents/reader.h"
#include "folian/documents/markdown.h"
#include "folian/records/text.h"
#include "folian/unicode.h"

namespace folian::documents {
namespace {

using json::Value;
constexpr std::size_t npos = std::u16string_view::npos;

// Length limits in UTF-16 units; a construct whose part exceeds its limit is not recognised and
// its opening character stays plain text.
constexpr std::size_t kMaxAlt = 500;
constexpr std::size_t kMaxLinkText = 500;
constexpr std::size_t kMaxAddress = 2000;
constexpr std::size_t kMaxTitle = 200;
constexpr std::size_t kMaxWikiPart = 200;
// Unlike the limits above, a longer handle is not refused: it is cut after this many characters
// past the first, and the rest stays text.
constexpr std::size_t kMaxHandleTail = 63;

// A backslash before one of these yields the character as text; before anything else the backslash
// itself is plain text.
bool isEscapable(char16_t c) {
  switch (c) {
    case '\\':
    case '`':
    case '*':
    case '_':
    case '[':
    case ']':
    case '#':
    case '@':
    case '!':
    case '~':
    case '|':
    case '>':
    case '-':
      return true;
    default:
      return false;
  }
}

bool isHandleChar(char16_t c) { return isAsciiAlnum(c) || c == '-'; }

// Only ASCII letters, digits and dashes reach here (the range handleEnd allows), so adding 32
// lowercases A–Z. Trailing dashes are dropped: "Ana-B--" gives "ana-b".
std::string lowerTrimDashes(U16 s) {
  std::string out;
  for (char16_t c : s) out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

// The emphasis markers, in the order their closers are kept.
enum Marker { kStrongStar, kStrongUnder, kDel, kEmStar, kEmUnder, kMarkers };

// Reads s_ at nesting depth depth_; each instance serves one run() call, since its output is moved
// out and its caches are never reset.
class InlineReader {
 public:
  InlineReader(U16 s, int depth, ReadContext& ctx) : s_(s), depth_(depth), ctx_(ctx) {}

  json::Array run() {
    std::size_t i = 0;
    const std::size_t n = s_.size();
    while (i < n && !ctx_.failed) {
      char16_t c = s_[i];
      // npos from a reader means "no construct here"; the character is then taken as text below.
      std::size_t next = npos;
      switch (c) {
        case '\\':
          next = escape(i);
          break;
        case '`':
          next = codeSpan(i);
          break;
        case '!':
          next = image(i);
          break;
        case '[':
          next = bracket(i);
          break;
        case 'h':
          next = bareAddress(i);
          break;
        case '@':
          next = mention(i);
          break;
        case '#':
          next = tag(i);
          break;
        case '*':
        case '_':
        case '~':
          next = emphasis(i);
          break;
        case '\n':
          emit(Value::object({{"type", "br"}}));
          next = i + 1;
          break;
        default:
          // A digit may begin an invoice number such as 42/07; any other digit falls back to text.
          if (isAsciiDigit(c)) {
            next = invoice(i);
          } else {
            // A run of characters that start nothing joins the text at once.
            std::size_t e = i + 1;
            while (e < n && !startsSomething(s_[e])) ++e;
            take(i, e - i);
            i = e;
            continue;
          }
      }
      if (next == npos) {
        take(i, 1);
        ++i;
      } else {
        i = next;
      }
    }
    flush();
    return std::move(out_);
  }

 private:
  // Returns 0 past the end, so look-ahead needs no bounds checks; 0 matches no marker.
  char16_t at(std::size_t i) const { return i < s_.size() ? s_[i] : 0; }

  // Whether `run` has a case for the character: a table look-up, since a
  // run of plain characters is tested one character at a time.
  static bool startsSomething(char16_t c) {
    static constexpr auto kStarts = [] {
      std::array<bool, 128> t{};
      for (char k : std::string_view("\\`![h@#*_~\n0123456789")) t[static_cast<unsigned char>(k)] = true;
      return t;
    }();
    return c < 128 && kStarts[c];
  }

  // The running text, kept as a view while it is one unbroken stretch of the
  // text and copied only once something else joins it.
  void take(std::size_t from, std::size_t length) { append(s_.substr(from, length)); }

  // Extends the view while each piece starts exactly where run_ ends. For example, take(0,3) and
  // then take(3,1) keep one view of four units. A piece from anywhere else copies the run into
  // pending_, and later pieces append there until flush.
  void append(U16 piece) {
    if (piece.empty()) return;
    if (!copied_) {
      if (run_.empty()) {
        run_ = piece;
        return;
      }
      if (run_.data() + run_.size() == piece.data()) {
        run_ = U16(run_.data(), run_.size() + piece.size());
        return;
      }
      pending_.assign(run_);
      copied_ = true;
    }
    pending_.append(piece);
  }

  // A piece from elsewhere: always copied.
  void appendCopy(U16 piece) {
    // The piece does not lie in s_, so it can never extend the view; the run is copied first to
    // keep the order of the text.
    if (!copied_) {
      pending_.assign(run_);
      run_ = {};
      copied_ = true;
    }
    pending_.append(piece);
  }

  void flush() {
    // The text node is counted and then added whatever count returns, unlike emit, which adds its
    // node only when count allows.
    U16 text = copied_ ? U16(pending_) : run_;
    if (text.empty()) return;
    ctx_.count();
    out_.push_back(textOrSlice(text));
    pending_.clear();
    run_ = {};
    copied_ = false;
  }

  // A text node, or its offsets when it is long and lies within the text read.
  Value textOrSlice(U16 text) {
    const U16 source = ctx_.source;
    // std::less_equal gives a total order over pointers, so testing whether text lies inside
    // source is defined even when it points into another buffer.
    std::less_equal<const char16_t*> atMost;
    if (text.size() < kMinSliceLength || source.empty() || !atMost(source.data(), text.data()) ||
        !atMost(text.data() + text.size(), source.data() + source.size()))
      return textNode(toUtf8(text));
    // Example: a long run at offset 10 of ctx_.source with 40 units becomes
    // {"type":"text","at":10,"n":40} instead of a copied string.
    ++ctx_.slices;
    return Value::object({{"type", "text"},
                          {"at", static_cast<double>(text.data() - source.data())},
                          {"n", static_cast<double>(text.size())}});
  }

  // Flushing first keeps text that came before the node in front of it.
  void emit(Value node) {
    flush();
    if (ctx_.count()) out_.push_back(std::move(node));
  }

  // Nodes read elsewhere, with their text joining the running text.
  void splice(const json::Array& nodes) {
    for (const Value& node : nodes) {
      if (node["type"].asString() == "text") {
        if (const Value* at = node.find("at")) {
          // A slice read from the same text: taken back as the view it was.
          --ctx_.slices;
          append(ctx_.source.substr(static_cast<std::size_t>(at->asNumber()),
                                    static_cast<std::size_t>(node["n"].asNumber())));
        } else {
          appendCopy(toUtf16(node["v"].asString()));
        }
      } else {
        flush();
        out_.push_back(node);
      }
    }
  }

  // Below the depth limit the text gets its own reader sharing the context; at the limit it stays
  // a single text node, so emphasis and links inside are not read.
  json::Array readNested(U16 text) {
    if (depth_ < kMaxInlineDepth) return InlineReader(text, depth_ + 1, ctx_).run();
    ctx_.count();
    return json::Array{textOrSlice(text)};
  }

  // "\*" becomes the text "*" and reading resumes after both characters.
  std::size_t escape(std::size_t i) {
    if (!isEscapable(at(i + 1))) return npos;
    take(i + 1, 1);
    return i + 2;
  }

  // A run of n backticks up to the next run of exactly n; unclosed, the run is literal.
  std::size_t codeSpan(std::size_t i) {
    std::size_t j = i;
    while (j < s_.size() && s_[j] == '`') ++j;
    std::size_t len = j - i;
    // Example "``a`b``": len is 2 and the lone backtick at 4 is a run of length 1, so the close is
    // the run at 6 and the content is "a`b".
    std::size_t close = nextBacktickRun(len, j);
    if (close == npos) {
      take(i, len);
      // The whole run is taken, not just its first backtick, so its shorter tail is never read as
      // another opener.
      return j;
    }
    U16 content = s_.substr(j, close - j);
    // One blank at each end is stripped only when both are present, so " `x` " can show backticks
    // at its edges.
    if (content.size() >= 2 && content.front() == ' ' && content.back() == ' ')
      content = content.substr(1, content.size() - 2);
    emit(Value::object({{"type", "code"}, {"v", toUtf8(content)}}));
    return close + len;
  }

  // Start of the first maximal run of exactly `len` backticks at or after `from`.
  std::size_t nextBacktickRun(std::size_t len, std::size_t from) {
    // Built on the first code span: for each run length, the start positions in ascending order,
    // which lets lower_bound find the next run of exactly that length.
    if (!runsReady_) {
      runsReady_ = true;
      for (std::size_t k = 0; k < s_.size();) {
        if (s_[k] != '`') {
          ++k;
          continue;
        }
        std::size_t e = k;
        while (e < s_.size() && s_[e] == '`') ++e;
        runs_[e - k].push_back(k);
        k = e;
      }
    }
    auto it = runs_.find(len);
    if (it == runs_.end()) return npos;
    auto pos = std::lower_bound(it->second.begin(), it->second.end(), from);
    return pos == it->second.end() ? npos : *pos;
  }

  // Scans from `from` while `ok` holds, at most `max` + 1 characters; returns the end.
  template <typename Ok>
  std::size_t scan(std::size_t from, std::size_t max, Ok ok) const {
    std::size_t e = from;
    while (e < s_.size() && e - from <= max && ok(s_[e])) ++e;
    return e;
  }

  static bool noBracketOrBreak(char16_t c) { return c != '[' && c != ']' && c != '\n'; }

  struct Tail {
    U16 address;
    std::size_t end;
  };

  // At `k`: "](" address, optionally blanks and a quoted title when `titled`, ")".
  std::optional<Tail> linkTail(std::size_t k, bool titled) const {
    if (at(k) != ']' || at(k + 1) != '(') return std::nullopt;
    std::size_t a = k + 2;
    std::size_t e =
        scan(a, kMaxAddress, [](char16_t c) { return c != '(' && c != ')' && !isSpace(c); });
    // An empty address or one over the limit means no link tail.
    if (e == a || e - a > kMaxAddress) return std::nullopt;
    U16 address = s_.substr(a, e - a);
    if (at(e) == ')') return Tail{address, e + 1};
    if (!titled) return std::nullopt;
    std::size_t t = e;
    while (t < s_.size() && (s_[t] == ' ' || s_[t] == '\t')) ++t;
    // A title needs at least one blank or tab after the address, then a quoted string with no
    // inner quote, closed directly by ')': ](a "t").
    if (t == e || at(t) != '"') return std::nullopt;
    std::size_t q = scan(t + 1, kMaxTitle, [](char16_t c) { return c != '"'; });
    if (q - (t + 1) > kMaxTitle || at(q) != '"' || at(q + 1) != ')') return std::nullopt;
    return Tail{address, q + 2};
  }

  // The accepted address, or nothing (internal addresses are refused for foreign text).
  std::optional<Address> usable(U16 address) const {
    std::optional<Address> a = acceptAddress(toUtf8(address));
    // Foreign text may not carry internal "#/" routes; external and mailto addresses pass.
    if (a && ctx_.foreign && !a->external && a->href.rfind("#/", 0) == 0) return std::nullopt;
    return a;
  }

  Value linkNode(const Address& a, json::Array c) {
    return Value::object(
        {{"type", "link"}, {"href", a.href}, {"external", a.external}, {"c", Value(std::move(c))}});
  }

  // "![alt](address)" with no title allowed. With a usable address it becomes a link whose child
  // is the alt text ("image" when empty); otherwise only the alt text remains and the brackets and
  // address are dropped.
  std::size_t image(std::size_t i) {
    if (at(i + 1) != '[') return npos;
    std::size_t a = i + 2;
    std::size_t e = scan(a, kMaxAlt, noBracketOrBreak);
    if (e - a > kMaxAlt) return npos;
    std::optional<Tail> tail = linkTail(e, false);
    if (!tail) return npos;
    U16 alt = e > a ? s_.substr(a, e - a) : U16(u"image");
    if (std::optional<Address> address = usable(tail->address)) {
      // Counts the inner text node; emit counts the link itself.
      ctx_.count();
      emit(linkNode(*address, json::Array{textNode(toUtf8(alt))}));
    } else if (e > a) {
      take(a, e - a);
    } else {
      appendCopy(alt);
    }
    return tail->end;
  }

  std::size_t bracket(std::size_t i) {
    // In foreign text "[[" stays literal as a pair, so the second bracket is not tried as a link.
    // Elsewhere a failed wiki link falls back to a plain link from the first bracket.
    if (at(i + 1) == '[') {
      if (ctx_.foreign) {
        take(i, 2);
        return i + 2;
      }
      std::size_t end = wikiLink(i);
      if (end != npos) return end;
    }
    return link(i);
  }

  // "[[ Budget | plan ]]" gives target "Budget", label "plan" and key "page:" plus the normalised
  // target. Both parts are trimmed, and a target that is blank after trimming is refused.
  std::size_t wikiLink(std::size_t i) {
    std::size_t t = i + 2;
    std::size_t te =
        scan(t, kMaxWikiPart, [](char16_t c) { return noBracketOrBreak(c) && c != '|'; });
    if (te == t || te - t > kMaxWikiPart) return npos;
    std::optional<std::string> label;
    std::size_t close = te;
    if (at(te) == '|') {
      std::size_t l = te + 1;
      std::size_t le = scan(l, kMaxWikiPart, noBracketOrBreak);
      if (le == l || le - l > kMaxWikiPart) return npos;
      label = toUtf8(trimSpace(s_.substr(l, le - l)));
      close = le;
    }
    if (at(close) != ']' || at(close + 1) != ']') return npos;
    U16 target = trimSpace(s_.substr(t, te - t));
    if (target.empty()) return npos;
    std::string targetText = toUtf8(target);
    json::Members node{{"type", "wikilink"}, {"target", targetText}};
    if (label) node.emplace_back("label", *label);
    node.emplace_back("key", "page:" + records::normalizeText(targetText));
    emit(Value(std::move(node)));
    return close + 2;
  }

  // "[text](address "title")". The text is read as nested inline content, so emphasis inside
  // survives. When the address is refused, that content is spliced into the running text and the
  // tail is dropped.
  std::size_t link(std::size_t i) {
    std::size_t a = i + 1;
    std::size_t e = scan(a, kMaxLinkText, noBracketOrBreak);
    if (e == a || e - a > kMaxLinkText) return npos;
    std::optional<Tail> tail = linkTail(e, true);
    if (!tail) return npos;
    json::Array text = readNested(s_.substr(a, e - a));
    if (std::optional<Address> address = usable(tail->address)) {
      emit(linkNode(*address, std::move(text)));
    } else {
      splice(text);
    }
    return tail->end;
  }

  std::size_t bareAddress(std::size_t i) {
    U16 rest = s_.substr(i);
    std::size_t scheme = rest.starts_with(u"http://") ? 7 : rest.starts_with(u"https://") ? 8 : 0;
    if (scheme == 0 || isWordChar(codePointBefore(s_, i))) return npos;
    std::size_t e = i;
    while (e < s_.size() && e - i < kMaxAddress) {
      char16_t c = s_[e];
      if (isSpace(c) || c == '<' || c == '>' || c == '(' || c == ')' || c == '[' || c == ']') break;
      ++e;
    }
    while (e > i + scheme) {
      char16_t c = s_[e - 1];
      if (c != '.' && c != ',' && c != ';' && c != ':' && c != '!' && c != '?' && c != '\'' &&
          c != '"')
        break;
      --e;
    }
    std::string url = toUtf8(s_.substr(i, e - i));
    ctx_.count();
    emit(linkNode(Address{url, true}, json::Array{textNode(url)}));
    return e;
  }

  // The caller has checked the first character; up to kMaxHandleTail more handle characters
  // follow.
  std::size_t handleEnd(std::size_t first) const {
    std::size_t e = first + 1;
    while (e < s_.size() && e - first <= kMaxHandleTail && isHandleChar(s_[e])) ++e;
    return e;
  }

  // "@Ana-B" gives handle "ana-b" and key "person:ana-b". A preceding word character, '.' or '@'
  // refuses it, so the @ inside a@b stays text. A letter or digit must follow the @.
  std::size_t mention(std::size_t i) {
    if (ctx_.foreign) return npos;
    char32_t b = codePointBefore(s_, i);
    if (isWordChar(b) || b == '.' || b == '@' || !isAsciiAlnum(at(i + 1))) return npos;
    std::size_t e = handleEnd(i + 1);
    std::string handle = lowerTrimDashes(s_.substr(i + 1, e - i - 1));
    emit(Value::object({{"type", "mention"}, {"handle", handle}, {"key", "person:" + handle}}));
    return e;
  }

  // A tag must start with a letter, so "#1" stays text; a preceding '&' or '/' refuses it, so
  // sequences like &#x or a/#b stay text.
  std::size_t tag(std::size_t i) {
    if (ctx_.foreign) return npos;
    char32_t b = codePointBefore(s_, i);
    if (isWordChar(b) || b == '&' || b == '/' || !isAsciiLetter(at(i + 1))) return npos;
    std::size_t e = handleEnd(i + 1);
    std::string name = lowerTrimDashes(s_.substr(i + 1, e - i - 1));
    emit(Value::object({{"type", "tag"}, {"tag", name}, {"key", "tag:" + name}}));
    return e;
  }

  // Up to three digits, a slash, then a two- or four-digit year starting with 20. "42/2007" and
  // "42/07" both give number 42, year 2007 and key "invoice:42/2007". Neither a word character nor
  // '/' may stand on either side.
  std::size_t invoice(std::size_t i) {
    if (ctx_.foreign) return npos;
    char32_t b = codePointBefore(s_, i);
    if (isWordChar(b) || b == '/' || b == '.') return npos;
    std::size_t d = i;
    while (d < s_.size() && isAsciiDigit(s_[d])) ++d;
    if (d - i > 3 || at(d) != '/') return npos;
    auto digit = [&](std::size_t p) { return isAsciiDigit(at(p)); };
    auto freeAfter = [&](std::size_t p) {
      char32_t c = codePointAt(s_, p);
      return !isWordChar(c) && c != '/';
    };
    std::size_t y = d + 1;
    int year = 0;
    std::size_t e = 0;
    // The four-digit form is tried first; "5/2019x" fails it, and the two-digit form then fails
    // because '1' follows "20".
    if (at(y) == '2' && at(y + 1) == '0' && digit(y + 2) && digit(y + 3) && freeAfter(y + 4)) {
      year = 2000 + (at(y + 2) - '0') * 10 + (at(y + 3) - '0');
      e = y + 4;
    } else if (digit(y) && digit(y + 1) && freeAfter(y + 2)) {
      year = 2000 + (at(y) - '0') * 10 + (at(y + 1) - '0');
      e = y + 2;
    } else {
      return npos;
    }
    int number = 0;
    for (std::size_t k = i; k < d; ++k) number = number * 10 + (s_[k] - '0');
    std::string raw = toUtf8(s_.substr(i, e - i));
    std::string key = "invoice:" + std::to_string(number) + "/" + std::to_string(year);
    emit(Value::object(
        {{"type", "invoice"}, {"no", number}, {"year", year}, {"raw", raw}, {"key", key}}));
    return e;
  }

  // Whether a closer of `m` may stand at `p`.
  bool closesAt(Marker m, std::size_t p) const {
    // A closer never follows a blank. A single marker must not touch the same character on either
    // side, so "**" is never two em closers. An underscore closer may not be followed by a word
    // character, so snake_case stays text.
    if (p == 0 || isSpace(s_[p - 1])) return false;
    char16_t c = m == kStrongStar || m == kEmStar ? '*' : m == kDel ? '~' : '_';
    bool dbl = m == kStrongStar || m == kStrongUnder || m == kDel;
    if (s_[p] != c) return false;
    if (dbl) {
      if (at(p + 1) != c) return false;
    } else if (s_[p - 1] == c || at(p + 1) == c) {
      return false;
    }
    if (c == '_' && isWordChar(codePointAt(s_, p + (dbl ? 2 : 1)))) return false;
    return true;
  }

  std::size_t nextCloser(Marker m, std::size_t from) {
    // Built once per reader: for each marker, every position where it may close, ascending, so
    // lower_bound finds the first one at or after from.
    if (!closersReady_) {
      closersReady_ = true;
      for (std::size_t p = 1; p < s_.size(); ++p) {
        char16_t c = s_[p];
        if (c != '*' && c != '_' && c != '~') continue;
        for (int k = 0; k < kMarkers; ++k)
          if (closesAt(static_cast<Marker>(k), p)) closers_[k].push_back(p);
      }
    }
    const std::vector<std::size_t>& list = closers_[m];
    auto it = std::lower_bound(list.begin(), list.end(), from);
    return it == list.end() ? npos : *it;
  }

  std::size_t emphasis(std::size_t i) {
    // At the depth limit a marker is returned as npos, so it is taken as text.
    if (depth_ >= kMaxInlineDepth) return npos;
    char16_t c = s_[i];
    bool dbl = at(i + 1) == c;
    // Strikethrough needs "~~"; a single tilde is plain text, as is an underscore right after a
    // word character.
    if (c == '~' && !dbl) return npos;
    if (c == '_' && isWordChar(codePointBefore(s_, i))) return npos;
    std::size_t len = dbl ? 2 : 1;
    Marker m = c == '~'   ? kDel
               : c == '*' ? (dbl ? kStrongStar : kEmStar)
                          : (dbl ? kStrongUnder : kEmUnder);
    std::size_t close = npos;
    // The opener must be followed by a non-blank, and the closer search starts one past it, so the
    // content is never empty. For "*a*", i is 0 and len is 1; the closer search starts at 2, finds
    // 2, and the content is "a".
    if (i + len < s_.size() && !isSpace(s_[i + len])) close = nextCloser(m, i + len + 1);
    if (close == npos) {
      take(i, len);
      return i + len;
    }
    const char* type = m == kDel ? "del" : dbl ? "strong" : "em";
    // The content gets its own reader, with its own closer and run caches over that substring.
    json::Array inner = InlineReader(s_.substr(i + len, close - i - len), depth_ + 1, ctx_).run();
    emit(Value::object({{"type", type}, {"c", Value(std::move(inner))}}));
    return close + len;
  }

  // A view of text the caller owns; every node's offsets and views rely on it staying alive for
  // the read.
  U16 s_;
  int depth_;
  ReadContext& ctx_;
  json::Array out_;
  // The running text: run_ while it is one stretch of s_, pending_ once copied_ is set.
  U16 run_;
  bool copied_ = false;
  std::u16string pending_;
  bool runsReady_ = false;
  std::unordered_map<std::size_t, std::vector<std::size_t>> runs_;
  bool closersReady_ = false;
  // Filled by nextCloser, indexed by Marker.
  std::array<std::vector<std::size_t>, kMarkers> closers_;
};

// The prefix must be lower case; only ASCII letters of s are folded.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

Value textNode(std::string v) { return Value::object({{"type", "text"}, {"v", std::move(v)}}); }

// Reads with the caller's context, so node limits and slice counts are shared with the caller's
// other reads.
json::Array readInlineAt(U16 text, int depth, ReadContext& ctx) {
  return InlineReader(text, depth, ctx).run();
}

// A fresh context capped at kMaxNodes. When the read fails, the whole result becomes one text node
// holding the first kFallbackLength units.
json::Array readInline(std::string_view text, bool foreign) {
  ReadContext ctx;
  ctx.foreign = foreign;
  ctx.maxNodes = kMaxNodes;
  std::u16string s = toUtf16(text);
  json::Array nodes = readInlineAt(s, 0, ctx);
  if (ctx.failed) return json::Array{textNode(toUtf8(prefixUnits(s, kFallbackLength)))};
  return nodes;
}

// After trimming, only "#/" routes (internal), http: or https: (external, scheme in any case) and
// mailto: (not external) are accepted. Anything else, such as a relative path or another scheme,
// is refused.
std::optional<Address> acceptAddress(std::string_view text) {
  std::string_view t = unicode::trim(text);
  if (t.starts_with("#/")) return Address{std::string(t), false};
  if (startsWithNoCase(t, "http:") || startsWithNoCase(t, "https:"))
    return Address{std::string(t), true};
  if (startsWithNoCase(t, "mailto:")) return Address{std::string(t), false};
  return std::nullopt;
}

}  // namespace folian::documents
