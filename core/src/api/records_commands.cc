// Commands over identifiers, text rules, hashes and references.
#include <cmath>

#include "api/commands.h"
#include "folian/records/hash.h"
#include "folian/records/ids.h"
#include "folian/records/names.h"
#include "folian/records/refs.h"
#include "folian/records/text.h"

namespace folian::api {
namespace {

using json::Value;

Result<Fields> slugifyCmd(const Value& req, SessionState&) {
  Args args(req);
  auto text = args.string("text");
  if (!text) return text.error();
  // Without "max", the library's default slug length applies.
  std::size_t max = records::kDefaultSlugLength;
  if (const Value* m = args.optional("max")) {
    double d = m->asNumber();
    // "max" must be a whole number from 0 to 1e9.
    if (!m->isNumber() || d < 0 || d != std::floor(d) || d > 1e9)
      return fieldError("max", "a whole number, 0 or more");
    max = static_cast<std::size_t>(d);
  }
  return valueOf(records::slugify(*text, max));
}

// "ms" is required. An absent "bytes" passes an empty vector to encodeId.
Result<Fields> encodeIdCmd(const Value& req, SessionState&) {
  auto ms = Args(req).number("ms");
  if (!ms) return ms.error();
  std::vector<std::uint8_t> bytes;
  if (const Value* b = req.find("bytes")) {
    static constexpr std::string_view kBytes = "an array of whole numbers from 0 to 255";
    if (!b->isArray()) return fieldError("bytes", kBytes);
    for (const Value& item : b->items()) {
      double d = item.asNumber();
      // Each byte must be a whole number from 0 to 255: 255 is kept, while 256 and 1.5 reject the
      // request.
      if (!item.isNumber() || d < 0 || d > 255 || d != std::floor(d))
        return fieldError("bytes", kBytes);
      bytes.push_back(static_cast<std::uint8_t>(d));
    }
  }
  return valueOf(records::encodeId(*ms, bytes));
}

Result<Fields> shortNameCmd(const Value& req, SessionState&) {
  auto record = Args(req).any("record");
  if (!record) return record.error();
  // Any type other than object or null is rejected before shortName sees it.
  if (!record->isNull() && !record->isObject()) return fieldError("record", "an object or null");
  return valueOf(records::shortName(*record));
}

// Both operands are required but may hold any JSON value.
Result<Fields> deepEqualCmd(const Value& req, SessionState&) {
  Args args(req);
  auto a = args.any("a");
  if (!a) return a.error();
  auto b = args.any("b");
  if (!b) return b.error();
  return valueOf(json::deepEqual(*a, *b));
}

// Offsets are sent as doubles. "label" appears only when the reference has one.
Value refToJson(const records::Ref& r) {
  Fields f{{"kind", r.kind},
           {"raw", r.raw},
           {"key", r.key},
           {"start", static_cast<double>(r.start)},
           {"end", static_cast<double>(r.end)}};
  if (r.label) f.emplace_back("label", *r.label);
  return Value(std::move(f));
}

Result<Fields> scanRefsCmd(const Value& req, SessionState&) {
  auto text = Args(req).string("text");
  if (!text) return text.error();
  json::Array refs;
  // Keeps the order in which scanRefs returns the references.
  for (const records::Ref& r : records::scanRefs(*text)) refs.push_back(refToJson(r));
  return Fields{{"refs", Value(std::move(refs))}};
}

// A command that maps one string field to one string value.
Handler stringFn(const char* field, std::string (*fn)(std::string_view)) {
  // The field name is captured as a raw pointer, so it must outlive the handler; every call here
  // passes a string literal.
  return [field, fn](const Value& req, SessionState&) -> Result<Fields> {
    auto text = Args(req).string(field);
    if (!text) return text.error();
    return valueOf(fn(*text));
  };
}

}  // namespace

// Five of these commands are plain string-to-string functions wrapped by stringFn.
void addRecordsCommands(CommandTable& t) {
  t.push_back({"text.normalize", stringFn("text", records::normalizeText)});
  t.push_back({"text.slugify", slugifyCmd});
  t.push_back({"text.blobHash", stringFn("text", records::blobHash)});
  t.push_back({"text.shortName", shortNameCmd});
  t.push_back({"id.encode", encodeIdCmd});
  t.push_back({"id.type", stringFn("id", records::typeOfId)});
  t.push_back({"id.suffix", stringFn("id", records::idSuffix)});
  t.push_back({"json.deepEqual", deepEqualCmd});
  t.push_back({"refs.scan", scanRefsCmd});
}

}  // namespace folian::api
