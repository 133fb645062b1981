// What the folder menus and dialogs ask before they offer an action: the
// checks of one folder with its delete plan and path, and the folders a
// selection may move to.
#include "api/commands.h"
#include "api/session_state.h"
#include "folian/documents/folders.h"

namespace folian::api {
namespace {

using json::Value;

Value messageOrNull(const std::optional<std::string>& m) { return m ? Value(*m) : Value(); }

// Validates the id before checking that a vault is loaded, so a request without a string id gets
// the field error even when nothing is loaded. An unknown folder gives not-found naming the "id"
// field.
Result<Answer> folderChecks(const Value& req, SessionState& session) {
  auto id = Args(req).string("id");
  if (!id) return id.error();
  if (!session.loaded()) return notLoaded();
  const records::VaultState& state = *session.state;
  const records::Record* folder = documents::folderOf(state, *id);
  if (!folder) return OpError{ErrorCode::notFound, "Folder not found.", std::string("id"), std::nullopt};
  // The plan is computed once and feeds both "plan" (its text) and "empty".
  documents::DeletePlan plan = documents::deletePlan(state, *folder);
  // Each check's field is a string when the check returns a message and null when it returns
  // nothing.
  return Answer(valueOf(Value::object({{"rename", messageOrNull(documents::folderRenameCheck(state, *id))},
                                       {"delete", messageOrNull(documents::folderDeleteCheck(state, *id))},
                                       {"move", messageOrNull(documents::folderFixedCheck(state, *id))},
                                       {"plan", plan.text},
                                       {"path", documents::folderPathText(state, *id)},
                                       {"empty", plan.empty()}})));
}

// Every element of "ids" must be a string. One non-string rejects the whole request with the same
// error as a missing or non-array field. An empty array is accepted and passed on as an empty
// list.
Result<Answer> folderTargets(const Value& req, SessionState& session) {
  const Value* ids = Args(req).optional("ids");
  if (!ids || !ids->isArray()) return fieldError("ids", "a list of identifiers");
  std::vector<std::string> list;
  for (const Value& id : ids->items()) {
    if (!id.isString()) return fieldError("ids", "a list of identifiers");
    list.push_back(id.asString());
  }
  // The loaded check comes only after the list is fully read.
  if (!session.loaded()) return notLoaded();
  json::Array out;
  // Each target's path is recomputed from the session state using the target's own id.
  for (const records::Record& f : documents::moveTargets(*session.state, list))
    out.push_back(Value::object({{"id", f["id"]},
                                 {"title", documents::folderTitle(f)},
                                 {"path", documents::folderPathText(*session.state, f["id"].asString())}}));
  return Answer(valueOf(Value(std::move(out))));
}

}  // namespace

// Registers both handlers under the command names the front end sends.
void addFolderCommands(CommandTable& t) {
  t.push_back({"folder.checks", folderChecks});
  t.push_back({"folder.targets", folderTargets});
}

}  // namespace folian::api
