// Commands that read todos.
#include "api/commands.h"
#include "api/session_state.h"
#include "folian/time/dates.h"
#include "folian/time/todos.h"

namespace folian::api {
namespace {

using json::Value;

// {"cmd":"todo.view","id":I,"today":D} → {"value": the todo view}; not-found
// when the id names no item with a task.
Result<Fields> todoViewCmd(const Value& req, SessionState& session) {
  Args args(req);
  auto id = args.string("id");
  if (!id) return id.error();
  auto today = args.string("today");
  if (!today) return today.error();
  if (!time::isDay(*today)) return fieldError("today", "a day (YYYY-MM-DD)");
  if (!session.loaded()) return notLoaded();
  auto view = time::todoById(*session.state, *id);
  if (!view) return OpError{ErrorCode::notFound, "Todo not found", std::string("id"), std::nullopt};
  return valueOf(time::todoViewToJson(*view));
}

}  // namespace

void addTodoCommands(CommandTable& t) { t.push_back({"todo.view", todoViewCmd}); }

}  // namespace folian::api
