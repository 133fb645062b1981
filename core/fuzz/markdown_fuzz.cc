// Feeds arbitrary bytes to both markdown readers, in both modes, and to the
// reductions built on them. Every answer must be well-formed UTF-8 JSON, a
// foreign read must hold no references, and toggling a task keeps the length
// and toggles back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "folian/documents/markdown.h"
#include "folian/json.h"
#include "folian/unicode.h"

namespace {

using folian::json::Value;

void check(bool ok) {
  if (!ok) std::abort();
}

void checkWritable(const folian::json::Array& nodes) {
  std::string out = folian::json::write(Value(nodes));
  check(folian::json::parse(out).ok());
}

bool holdsReferences(const Value& v) {
  if (v.isArray()) {
    for (const Value& item : v.items())
      if (holdsReferences(item)) return true;
    return false;
  }
  if (!v.isObject()) return false;
  const std::string& type = v["type"].asString();
  if (type == "wikilink" || type == "mention" || type == "tag" || type == "invoice") return true;
  if (type == "link" && !v["external"].asBool() && v["href"].asString().starts_with("#/"))
    return true;
  for (const auto& [key, value] : v.members())
    if (holdsReferences(value)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace d = folian::documents;
  std::string_view text(reinterpret_cast<const char*>(data), size);

  folian::json::Array blocks = d::readBlocks(text);
  checkWritable(blocks);
  d::ReadOptions foreign;
  foreign.foreign = true;
  folian::json::Array foreignBlocks = d::readBlocks(text, foreign);
  checkWritable(foreignBlocks);
  check(!holdsReferences(Value(foreignBlocks)));

  checkWritable(d::readInline(text));
  checkWritable(d::readInline(text, true));

  std::string summary = d::excerpt(text, size % 500);
  check(folian::unicode::isValidUtf8(summary));
  check(folian::unicode::utf16Length(summary) <= size % 500);
  for (const d::Section& s : d::sections(text))
    check(folian::unicode::utf16Length(s.preview) <= d::kPreviewLength);

  std::size_t line = size == 0 ? 0 : data[0] % 8;
  std::string toggled = d::toggleTask(text, line);
  check(toggled.size() == text.size());
  check(d::toggleTask(d::toggleTask(toggled, line), line) == toggled);
  return 0;
}
