// Commands the note page reads its body through.
#include "api/commands.h"
#include "api/session_state.h"
#include "folian/documents/completion.h"
#include "folian/documents/notes.h"

namespace folian::api {
namespace {

using json::Value;

// {"cmd":"notes.startsWithTitle","body":B,"title":T,"day"?:D} → {"value":true|false}: whether the
// body's first non-blank line is the heading that repeats the title (or a daily note's date).
Result<Fields> startsWithTitleCmd(const Value& req, SessionState&) {
  Args args(req);
  auto body = args.string("body");
  if (!body) return body.error();
  auto title = args.string("title");
  if (!title) return title.error();
  std::string day;
  if (const Value* d = args.optional("day")) {
    if (!d->isString()) return fieldError("day", "a string");
    day = d->asString();
  }
  return valueOf(documents::startsWithTitle(*body, *title, day));
}

Value entryValue(const documents::CompletionEntry& e) {
  json::Members m{{"label", e.label},
                  {"detail", e.detail},
                  {"icon", e.icon},
                  {"insert", e.insert},
                  {"score", static_cast<double>(e.score)}};
  if (!e.id.empty()) m.emplace_back("id", e.id);
  if (!e.createType.empty())
    m.emplace_back("create", Value::object({{"type", e.createType}, {"title", e.createTitle}}));
  return Value(std::move(m));
}

// {"cmd":"editor.complete","before":B,"after"?:A} → {"value":null} when the
// text before the caret is no link, mention or tag; else {"value":{"kind",
// "query","from","to","entries"}}: the entry's insert replaces `from` UTF-16
// units before the caret and `to` after it (a link's closing "]]").
Result<Fields> completeCmd(const Value& req, SessionState& session) {
  if (!session.loaded()) return notLoaded();
  Args args(req);
  auto before = args.string("before");
  if (!before) return before.error();
  std::string after;
  if (const Value* a = args.optional("after")) {
    if (!a->isString()) return fieldError("after", "a string");
    after = a->asString();
  }
  auto context = documents::completionContext(*before);
  if (!context) return valueOf(Value());
  json::Array entries;
  for (const auto& e : documents::completionEntries(*session.state, *context))
    entries.push_back(entryValue(e));
  const bool link = context->kind == documents::CompletionKind::link;
  const char* kind = link                                                  ? "link"
                     : context->kind == documents::CompletionKind::mention ? "mention"
                                                                           : "tag";
  return valueOf(Value::object({{"kind", kind},
                                {"query", context->query},
                                {"from", static_cast<double>(context->length)},
                                {"to", link && after.rfind("]]", 0) == 0 ? 2.0 : 0.0},
                                {"entries", Value(std::move(entries))}}));
}

}  // namespace

void addNotePageCommands(CommandTable& t) {
  t.push_back({"notes.startsWithTitle", startsWithTitleCmd});
  t.push_back({"editor.complete", completeCmd});
}

}  // namespace folian::api
