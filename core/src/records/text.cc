/*
 * Folds text for comparison and builds slugs from it. normalizeText decomposes, drops combining
 * accents, replaces a few letters that have no decomposition, lowercases and collapses white
 * space; pure ASCII goes straight to lowering and collapsing. slugify keeps a-z and 0-9 of the
 * folded text and turns each run of other bytes into one dash.
 */
#include "folian/records/text.h"

#include <algorithm>

#include "folian/unicode.h"

namespace folian::records {

namespace {

// normalizeText of ASCII text: it has nothing to decompose or fold, and only
// A-Z change case, so it is lowered and its white space collapsed in one pass.
std::string normalizeAscii(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingSpace = false;
  for (char c : text) {
    // Space and the ASCII controls tab to carriage return count as white space; a space is only
    // written before the next kept character, so "  Plan  B " becomes "plan b".
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out.push_back(' ');
    pendingSpace = false;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  }
  return out;
}

}  // namespace

std::string normalizeText(std::string_view text) {
  namespace u = folian::unicode;
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return normalizeAscii(text);
  std::u32string decomposed = u::nfd(u::decodeUtf8(text));
  std::u32string folded;
  folded.reserve(decomposed.size());
  for (char32_t cp : decomposed) {
    // Combining marks left by decomposition are dropped, so é becomes e; the switch runs before
    // lowercasing, so ẞ only lowers to ß afterwards and stays unexpanded.
    if (cp >= 0x300 && cp <= 0x36F) continue;
    switch (cp) {
      case U'đ': case U'Đ': folded.push_back(U'd'); break;
      case U'ł': case U'Ł': folded.push_back(U'l'); break;
      case U'ß': folded.append(U"ss"); break;
      case U'ø': case U'Ø': folded.push_back(U'o'); break;
      default: folded.push_back(cp);
    }
  }
  std::u32string lower = u::toLowerCase(folded);
  std::string out;
  out.reserve(lower.size());
  bool pendingSpace = false;
  for (char32_t cp : lower) {
    if (u::isWhiteSpace(cp)) {
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out.push_back(' ');
    pendingSpace = false;
    u::appendUtf8(out, cp);
  }
  return out;
}

std::string slugify(std::string_view text, std::size_t maxLength) {
  std::string folded = normalizeText(text);
  std::string slug;
  slug.reserve(folded.size());
  bool inRun = false;
  for (char c : folded) {
    // Multibyte characters are bytes of 0x80 and up, so they become dashes too; "Plan & Do" folds
    // to "plan & do" and gives "plan-do".
    bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (keep) {
      slug.push_back(c);
      inRun = false;
    } else if (!inRun) {  // "&", and every other byte, joins a dash run
      slug.push_back('-');
      inRun = true;
    }
  }
  std::size_t start = slug.find_first_not_of('-');
  if (start == std::string::npos) return "untitled";
  slug.erase(0, start);
  // Truncation can expose a trailing dash, stripped next; a maxLength of 0 empties the slug and
  // yields "untitled", longer than the limit.
  if (slug.size() > maxLength) slug.resize(maxLength);
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug.empty() ? "untitled" : slug;
}

}  // namespace folian::records
