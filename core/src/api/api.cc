// The JSON command boundary: decodes requests, checks their fields, calls the
// core and encodes responses. Nothing here knows about wasm or stdin.
#include "folian/api.h"

#include <cmath>
#include <functional>
#include <string_view>
#include <vector>

#include "folian/json.h"
#include "folian/records/hash.h"
#include "folian/records/ids.h"
#include "folian/records/names.h"
#include "folian/records/refs.h"
#include "folian/records/text.h"

namespace folian::api {
namespace {

using json::Value;
using Fields = json::Members;
using Handler = std::function<Result<Fields>(const Value& request)>;

OpError fieldError(std::string_view field, std::string_view what) {
  return OpError::invalid("The field “" + std::string(field) + "” must be " + std::string(what) + ".",
                          std::string(field));
}

// Reads request fields with their types checked.
class Args {
 public:
  explicit Args(const Value& request) : request_(request) {}

  Result<std::string> string(std::string_view name) const {
    const Value* v = request_.find(name);
    if (!v || !v->isString()) return fieldError(name, "a string");
    return v->asString();
  }
  Result<Value> any(std::string_view name) const {
    const Value* v = request_.find(name);
    if (!v) return OpError::invalid("The field “" + std::string(name) + "” is missing.",
                                    std::string(name));
    return *v;
  }
  const Value* optional(std::string_view name) const {
    const Value* v = request_.find(name);
    return v && !v->isNull() ? v : nullptr;
  }

 private:
  const Value& request_;
};

Fields valueOf(Value v) { return Fields{{"value", std::move(v)}}; }

Result<Fields> slugifyCmd(const Value& req) {
  Args args(req);
  auto text = args.string("text");
  if (!text) return text.error();
  std::size_t max = records::kDefaultSlugLength;
  if (const Value* m = args.optional("max")) {
    double d = m->asNumber();
    if (!m->isNumber() || d < 0 || d != std::floor(d) || d > 1e9)
      return fieldError("max", "a whole number, 0 or more");
    max = static_cast<std::size_t>(d);
  }
  return valueOf(records::slugify(*text, max));
}

Result<Fields> encodeIdCmd(const Value& req) {
  const Value* ms = req.find("ms");
  if (!ms || !ms->isNumber()) return fieldError("ms", "a number");
  std::vector<std::uint8_t> bytes;
  if (const Value* b = req.find("bytes")) {
    if (!b->isArray()) return fieldError("bytes", "an array of whole numbers from 0 to 255");
    for (const Value& item : b->items()) {
      double d = item.asNumber();
      if (!item.isNumber() || d < 0 || d > 255 || d != std::floor(d))
        return fieldError("bytes", "an array of whole numbers from 0 to 255");
      bytes.push_back(static_cast<std::uint8_t>(d));
    }
  }
  return valueOf(records::encodeId(ms->asNumber(), bytes));
}

Value refToJson(const records::Ref& r) {
  Fields f{{"kind", r.kind},
           {"raw", r.raw},
           {"key", r.key},
           {"start", static_cast<double>(r.start)},
           {"end", static_cast<double>(r.end)}};
  if (r.label) f.emplace_back("label", *r.label);
  return Value(std::move(f));
}

// A command that maps one string field to one string value.
Handler stringFn(const char* field, std::string (*fn)(std::string_view)) {
  return [field, fn](const Value& req) -> Result<Fields> {
    auto text = Args(req).string(field);
    if (!text) return text.error();
    return valueOf(fn(*text));
  };
}

const std::vector<std::pair<std::string_view, Handler>>& commands() {
  static const std::vector<std::pair<std::string_view, Handler>> table = {
      {"version", [](const Value&) -> Result<Fields> { return valueOf(FOLIAN_VERSION); }},
      {"text.normalize", stringFn("text", records::normalizeText)},
      {"text.slugify", slugifyCmd},
      {"text.blobHash", stringFn("text", records::blobHash)},
      {"text.shortName",
       [](const Value& req) -> Result<Fields> {
         auto record = Args(req).any("record");
         if (!record) return record.error();
         if (!record->isNull() && !record->isObject())
           return fieldError("record", "an object or null");
         return valueOf(records::shortName(*record));
       }},
      {"id.encode", encodeIdCmd},
      {"id.type", stringFn("id", records::typeOfId)},
      {"id.suffix", stringFn("id", records::idSuffix)},
      {"json.deepEqual",
       [](const Value& req) -> Result<Fields> {
         Args args(req);
         auto a = args.any("a");
         if (!a) return a.error();
         auto b = args.any("b");
         if (!b) return b.error();
         return valueOf(json::deepEqual(*a, *b));
       }},
      {"refs.scan",
       [](const Value& req) -> Result<Fields> {
         auto text = Args(req).string("text");
         if (!text) return text.error();
         json::Array refs;
         for (const records::Ref& r : records::scanRefs(*text)) refs.push_back(refToJson(r));
         return Fields{{"refs", Value(std::move(refs))}};
       }},
  };
  return table;
}

std::string errorResponse(const OpError& e) {
  Fields error{{"code", std::string(errorCodeName(e.code))}, {"message", e.message}};
  if (e.field) error.emplace_back("field", *e.field);
  if (e.hint) error.emplace_back("hint", *e.hint);
  return json::write(Value::object({{"ok", false}, {"error", Value(std::move(error))}}));
}

}  // namespace

std::string Session::call(std::string_view request) {
  auto parsed = json::parse(request);
  if (!parsed) return errorResponse(parsed.error());
  const Value& req = *parsed;
  if (!req.isObject()) return errorResponse(OpError::invalid("A request must be a JSON object."));
  const Value* cmd = req.find("cmd");
  if (!cmd || !cmd->isString()) return errorResponse(fieldError("cmd", "a string"));
  for (const auto& [name, handler] : commands()) {
    if (name != cmd->asString()) continue;
    Result<Fields> result = handler(req);
    if (!result) return errorResponse(result.error());
    Fields out{{"ok", true}};
    for (auto& f : result.value()) out.push_back(std::move(f));
    return json::write(Value(std::move(out)));
  }
  return errorResponse(
      OpError::invalid("Unknown command “" + cmd->asString() + "”.", std::string("cmd")));
}

}  // namespace folian::api
