// Commands the note page reads its body through.
#include "api/commands.h"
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

}  // namespace

void addNotePageCommands(CommandTable& t) { t.push_back({"notes.startsWithTitle", startsWithTitleCmd}); }

}  // namespace folian::api
