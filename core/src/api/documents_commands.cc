// Commands over the markdown reader and references in text.
#include <cmath>
#include <type_traits>

#include "folian/api.h"
#include "api/commands.h"
#include "api/ref_resolver.h"
#include "folian/documents/markdown.h"
#include "folian/documents/refs.h"

namespace folian::api {
namespace {

using json::Value;

// What the command table expects a handler to answer.
using Reply = std::invoke_result_t<Handler, const Value&, SessionState&>;

// Wraps a value as the {"value": …} fields, converted to the handler's result type.
Reply answer(Value v) { return Reply(valueOf(std::move(v))); }

// Absent and null both give false, because Args::optional returns nullptr for either. Any value
// other than a bool is refused, naming "foreign".
Result<bool> foreignOf(const Args& args) {
  const Value* f = args.optional("foreign");
  if (!f) return false;
  if (!f->isBool()) return fieldError("foreign", "true or false");
  return f->asBool();
}

// A whole number from 0 to 2^31 in `field`, or `fallback` when absent.
Result<std::size_t> countOf(const Args& args, std::string_view field,
                            std::optional<std::size_t> fallback) {
  // When the field is absent or null and a fallback is given, the fallback is returned. Without a
  // fallback, absence falls through and is refused.
  const Value* v = args.optional(field);
  if (!v && fallback) return *fallback;
  // d is -1 when the field is absent, so the range check refuses it. For example, 3.5 fails the
  // floor test, 2147483648 is accepted and 2147483649 is refused.
  double d = v ? v->asNumber() : -1;
  if (!v || !v->isNumber() || d < 0 || d != std::floor(d) || d > 2147483648.0)
    return fieldError(field, "a whole number, 0 or more");
  return static_cast<std::size_t>(d);
}

Reply blocksCmd(const Value& req, SessionState&) {
  Args args(req);
  // "text" must be present but may be any type, unlike md.inline, which requires a string.
  auto text = args.any("text");
  if (!text) return text.error();
  auto foreign = foreignOf(args);
  if (!foreign) return foreign.error();
  // Anything but text reads as an empty document.
  std::string_view source = text->isString() ? std::string_view(text->asString()) : "";
  documents::ReadOptions options;
  options.foreign = *foreign;
  return answer(Value(documents::readBlocks(source, options)));
}

Reply inlineCmd(const Value& req, SessionState&) {
  Args args(req);
  auto text = args.string("text");
  if (!text) return text.error();
  auto foreign = foreignOf(args);
  if (!foreign) return foreign.error();
  return answer(Value(documents::readInline(*text, *foreign)));
}

Reply excerptCmd(const Value& req, SessionState&) {
  Args args(req);
  auto text = args.string("text");
  if (!text) return text.error();
  // When the request has no limit, kDefaultExcerptLimit is used.
  auto limit = countOf(args, "limit", documents::kDefaultExcerptLimit);
  if (!limit) return limit.error();
  return answer(documents::excerpt(*text, *limit));
}

Reply headingsCmd(const Value& req, SessionState&) {
  // Each heading becomes an object with id, level and title, in the order documents::headings
  // returns them.
  auto text = Args(req).string("text");
  if (!text) return text.error();
  json::Array out;
  for (const documents::Heading& h : documents::headings(*text))
    out.push_back(Value::object({{"id", h.id}, {"level", h.level}, {"title", h.title}}));
  return answer(Value(std::move(out)));
}

Reply sectionsCmd(const Value& req, SessionState&) {
  auto text = Args(req).string("text");
  if (!text) return text.error();
  json::Array out;
  for (const documents::Section& s : documents::sections(*text))
    out.push_back(Value::object(
        {{"id", s.id}, {"level", s.level}, {"title", s.title}, {"preview", s.preview}}));
  return answer(Value(std::move(out)));
}

Reply numericCellCmd(const Value& req, SessionState&) {
  auto cell = Args(req).any("cell");
  if (!cell) return cell.error();
  // Anything but an array is refused before its items are read.
  if (!cell->isArray()) return fieldError("cell", "a list of inline nodes");
  return answer(documents::isNumericCell(cell->items()));
}

Reply toggleTaskCmd(const Value& req, SessionState&) {
  Args args(req);
  auto text = args.string("text");
  if (!text) return text.error();
  // "line" has no fallback, so it is required and is refused when absent.
  auto line = countOf(args, "line", std::nullopt);
  if (!line) return line.error();
  return answer(documents::toggleTask(*text, *line));
}

Reply refsCmd(const Value& req, SessionState& session) {
  auto text = Args(req).string("text");
  if (!text) return text.error();
  json::Array out;
  for (const documents::ResolvedRef& r :
       documents::extractRefs(*text, sessionRefResolver(session))) {
    Fields f{{"kind", r.ref.kind},
             {"raw", r.ref.raw},
             {"key", r.ref.key},
             {"target", r.target ? Value(*r.target) : Value()}};
    // "label" appears only when the ref has one. The start and end offsets are written as JSON
    // numbers.
    if (r.ref.label) f.emplace_back("label", *r.ref.label);
    f.emplace_back("start", static_cast<double>(r.ref.start));
    f.emplace_back("end", static_cast<double>(r.ref.end));
    out.push_back(Value(std::move(f)));
  }
  return answer(Value(std::move(out)));
}

}  // namespace

std::string Session::markdownBlocksBytes(std::string_view text, bool foreign) {
  std::string out;
  // Returns the response instead of filling a caller's buffer.
  markdownBlocksInto(text, foreign, out);
  return out;
}

void Session::markdownBlocksInto(std::string_view text, bool foreign, std::string& out) {
  // The caller holds the text: long text nodes come back as offsets into it,
  // and "slices" says how many (absent when none) so that only an answer
  // with some is walked to fill them in. Reading never fails, so the answer
  // is written directly.
  std::size_t slices = 0;
  documents::ReadOptions options;
  options.foreign = foreign;
  options.slices = &slices;
  // readBlocks counts the text nodes it returns as offsets through the `slices` pointer.
  Value blocks(documents::readBlocks(text, options));
  // The response is written by hand in the same {"ok":true,"value":…} shape as other answers,
  // because there is no error path to handle.
  out.assign("{\"ok\":true,\"value\":");
  json::writeTo(blocks, out);
  if (slices > 0) {
    out += ",\"slices\":";
    out += std::to_string(slices);
  }
  out += '}';
}

// Registers each md.* command name with its handler.
void addDocumentsCommands(CommandTable& t) {
  t.push_back({"md.blocks", blocksCmd});
  t.push_back({"md.inline", inlineCmd});
  t.push_back({"md.excerpt", excerptCmd});
  t.push_back({"md.headings", headingsCmd});
  t.push_back({"md.sections", sectionsCmd});
  t.push_back({"md.numericCell", numericCellCmd});
  t.push_back({"md.toggleTask", toggleTaskCmd});
  t.push_back({"md.refs", refsCmd});
}

}  // namespace folian::api
