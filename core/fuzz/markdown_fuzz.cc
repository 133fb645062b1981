// Feeds arbitrary bytes to both markdown readers, in both modes, and to the
// reductions built on them. Every answer must be well-formed UTF-8 JSON, a
// foreign read must hold no references, a read with long texts answered as
// offsets must give the same nodes once they are filled in from the text, and
// toggling a task keeps the length and toggles back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "documents/utf16.h"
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

// `v` with each text node given as offsets into `source` replaced by its text;
// counts the replaced nodes in `filled`.
Value filledSlices(const Value& v, std::u16string_view source, std::size_t& filled) {
  if (v.isArray()) {
    folian::json::Array out;
    for (const Value& item : v.items()) out.push_back(filledSlices(item, source, filled));
    return Value(std::move(out));
  }
  if (!v.isObject()) return v;
  if (const Value* at = v.find("at"); at && v["type"].asString() == "text") {
    auto from = static_cast<std::size_t>(at->asNumber());
    auto length = static_cast<std::size_t>(v["n"].asNumber());
    check(from + length <= source.size());
    ++filled;
    return Value::object({{"type", "text"}, {"v", folian::documents::toUtf8(source.substr(from, length))}});
  }
  folian::json::Members out;
  for (const auto& [key, value] : v.members()) out.emplace_back(key, filledSlices(value, source, filled));
  return Value(std::move(out));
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

  std::size_t slices = 0;
  d::ReadOptions sliced;
  sliced.slices = &slices;
  folian::json::Array slicedBlocks = d::readBlocks(text, sliced);
  std::size_t filled = 0;
  Value filledBlocks = filledSlices(Value(slicedBlocks), d::toUtf16(text), filled);
  check(filled == slices);
  check(folian::json::write(filledBlocks) == folian::json::write(Value(blocks)));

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
