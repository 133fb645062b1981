/*
 * Derives a short display name: orgs use their "short" field when it is set, persons their first
 * word, and all others their title.
 */
#include "folian/records/names.h"

#include "folian/records/ids.h"
#include "folian/unicode.h"

namespace folian::records {
namespace {

// Searches byte by byte for "family" anywhere in the title, ignoring ASCII case only, so "The
// Family" and "Familyhome" both match.
bool containsFamily(std::string_view title) {
  static constexpr std::string_view kWord = "family";
  for (std::size_t i = 0; i + kWord.size() <= title.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < kWord.size() && match; ++k) {
      char c = title[i + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      match = c == kWord[k];
    }
    if (match) return true;
  }
  return false;
}

}  // namespace

std::string shortName(const json::Value& record) {
  if (!record.isObject()) return "";
  const std::string& title = record["title"].asString();
  std::string type = record["type"].isString() ? record["type"].asString()
                                               : typeOfId(record["id"].asString());
  if (type == "org") {
    const std::string& brief = record["short"].asString();
    return brief.empty() ? title : brief;
  }
  if (type != "person") return title;
  // A person title with "&" or containing "family" is returned whole.
  if (title.find('&') != std::string::npos || containsFamily(title)) return title;
  std::string_view words = unicode::trim(title);
  std::size_t pos = 0;
  std::string first;
  // Walks the code points of the trimmed title, so multi-byte characters stay intact. "Ana Lima"
  // returns "Ana" at the space.
  while (pos < words.size()) {
    std::size_t before = pos;
    char32_t cp = unicode::nextCodePoint(words, pos);
    if (unicode::isWhiteSpace(cp)) return first;  // a second word follows
    first.append(words.substr(before, pos - before));
  }
  // Reached when no white space follows the first word, so the untrimmed title comes back.
  return title;  // one word or none
}

}  // namespace folian::records
