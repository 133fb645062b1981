// Commands over the documents library and the folder sidebar of the loaded
// vault, and finding the note a route names.
#include <cmath>

#include "api/commands.h"
#include "api/session_state.h"
#include "documents/library.h"

namespace folian::api {
namespace {

using json::Value;

// An optional text field: "" when absent or null.
Result<std::string> optionalText(const Args& args, std::string_view field) {
  const Value* v = args.optional(field);
  // An absent field yields an empty string, which the query structs receive as their value.
  if (!v) return std::string();
  if (!v->isString()) return fieldError(field, "a string");
  return v->asString();
}

// An optional whole number from 0 to 2^31, or `fallback` when absent.
Result<std::size_t> optionalCount(const Args& args, std::string_view field, std::size_t fallback) {
  const Value* v = args.optional(field);
  if (!v) return fallback;
  double d = v->asNumber();
  // Accepts only whole numbers from 0 to 2147483648 inclusive: 3 becomes 3, while 2.5, -1 and
  // 2147483649 are rejected.
  if (!v->isNumber() || d < 0 || d != std::floor(d) || d > 2147483648.0)
    return fieldError(field, "a whole number, 0 or more");
  return static_cast<std::size_t>(d);
}

// The optional `limit` (default: no limit) and `offset` (default 0) of a paged list; on a
// bad field neither output is changed.
std::optional<OpError> readPage(const Args& args, std::size_t& limit, std::size_t& offset) {
  // Limit is read before offset, so when both are bad, the limit's error is the one reported.
  auto l = optionalCount(args, "limit", documents::kNoLimit);
  if (!l) return l.error();
  auto o = optionalCount(args, "offset", 0);
  if (!o) return o.error();
  limit = *l;
  offset = *o;
  return std::nullopt;
}

// An absent sort yields an empty optional, leaving the choice of order to documents::libraryList.
Result<std::optional<documents::LibrarySort>> sortOf(const Args& args) {
  const Value* v = args.optional("sort");
  if (!v) return std::optional<documents::LibrarySort>();
  const std::string& s = v->asString();
  // Matching is exact and case-sensitive: "Recent" is rejected.
  if (v->isString() && s == "recent") return std::optional(documents::LibrarySort::recent);
  if (v->isString() && s == "title") return std::optional(documents::LibrarySort::title);
  if (v->isString() && s == "added") return std::optional(documents::LibrarySort::added);
  return fieldError("sort", "“recent”, “title” or “added”");
}

Result<Answer> libraryList(const Value& req, SessionState& session) {
  Args args(req);
  documents::ListQuery q;
  // Writes each text field through a pointer into q; the first bad field stops the command before
  // the session is consulted.
  for (auto [field, into] : {std::pair{"view", &q.view}, std::pair{"category", &q.category},
                             std::pair{"folder", &q.folder}, std::pair{"query", &q.query}}) {
    auto text = optionalText(args, field);
    if (!text) return text.error();
    *into = std::move(*text);
  }
  auto sort = sortOf(args);
  if (!sort) return sort.error();
  q.sort = *sort;
  if (auto problem = readPage(args, q.limit, q.offset)) return *problem;
  // "today" is required here and is passed on without a format check.
  auto today = args.string("today");
  if (!today) return today.error();
  q.today = *today;
  // Checked only after every field is read, so malformed requests report field errors even with no
  // vault loaded.
  if (!session.loaded()) return notLoaded();

  // Passes the session's "notebook" entry and the search index pointer alongside the state.
  documents::ListResult r =
      documents::libraryList(*session.state, session.rest["notebook"], session.librarySearch.get(), q);
  // The count becomes a double because JSON numbers are doubles.
  return Answer(Fields{{"rows", Value(std::move(r.rows))},
                       {"count", static_cast<double>(r.count)},
                       {"heading", r.heading},
                       {"storage", r.storage},
                       {"empty", Value::object({{"title", r.emptyTitle}, {"text", r.emptyText}})}});
}

Result<Answer> librarySidebar(const Value& req, SessionState& session) {
  Args args(req);
  documents::SidebarQuery q;
  // Unlike the other sidebar fields, "mode" is required.
  auto mode = args.string("mode");
  if (!mode) return mode.error();
  q.mode = *mode;
  for (auto [field, into] : {std::pair{"query", &q.query}, std::pair{"folder", &q.folder},
                             std::pair{"category", &q.category}, std::pair{"open", &q.open}}) {
    auto text = optionalText(args, field);
    if (!text) return text.error();
    *into = std::move(*text);
  }
  if (auto problem = readPage(args, q.limit, q.offset)) return *problem;
  if (!session.loaded()) return notLoaded();

  documents::SidebarResult r =
      documents::librarySidebar(*session.state, session.rest["notebook"], session.librarySearch.get(), q);
  return Answer(Fields{{"heading", r.heading},
                       {"label", r.label},
                       {"rows", Value(std::move(r.rows))},
                       {"count", static_cast<double>(r.count)},
                       {"countLine", r.countLine ? Value(*r.countLine) : Value()},
                       {"empty", r.empty ? Value(*r.empty) : Value()}});
}

// Answers null when no note has the slug.
Result<Answer> notesBySlug(const Value& req, SessionState& session) {
  auto slug = Args(req).string("slug");
  if (!slug) return slug.error();
  if (!session.loaded()) return notLoaded();
  auto id = documents::noteBySlug(*session.state, *slug);
  return Answer(valueOf(id ? Value(*id) : Value()));
}

}  // namespace

// Registers the library handlers and the slug lookup.
void addLibraryCommands(CommandTable& t) {
  t.push_back({"library.list", libraryList});
  t.push_back({"library.sidebar", librarySidebar});
  t.push_back({"notes.bySlug", notesBySlug});
}

}  // namespace folian::api
