// The operations on folders, and the custom order of the Notes tree.
#include <algorithm>

#include "documents/ops_support.h"
#include "folian/documents/folders.h"
#include "folian/records/ids.h"
#include "folian/records/indexes.h"
#include "folian/records/lookup.h"
#include "folian/records/model.h"

namespace folian::documents {
namespace {

using json::Value;

// Any tree other than "wiki" is titled Notes.
std::string treeTitle(std::string_view tree) { return tree == "wiki" ? "Wiki" : "Notes"; }

// The name check as an operation error on field `title`: a taken name is a
// duplicate, anything else invalid.
std::optional<OpError> nameError(const records::VaultState& state, const std::string& parent, const std::string& title,
                                 const std::string& ownId) {
  auto m = folderNameCheck(state, parent, title, ownId);
  if (!m) return std::nullopt;
  // Only the "A folder called " message of folderNameCheck counts as a duplicate, so changing that
  // wording turns duplicates into invalid errors.
  bool taken = m->rfind("A folder called ", 0) == 0;
  return codeError(taken ? ErrorCode::duplicateTitle : ErrorCode::invalid, *m, std::string("title"));
}

// Validates tree and id, defaults an empty Notes parent to the Notes root, requires the parent to
// be a folder of the same tree, runs the name check and creates the folder unlocked with a free
// directory name. An empty Wiki parent stays at the root, stored as null. The toast routes to the
// new folder.
Out folderCreate(OpContext& ctx, const Value& args) {
  const records::VaultState& state = *ctx.state();
  const std::string& tree = args["tree"].asString();
  const std::string& id = args["id"].asString();
  if (tree != "notes" && tree != "wiki") return OpError::invalid("Pick Notes or Wiki", std::string("tree"));
  if (records::typeOfId(id) != "folder" || !records::isRecordId(id))
    return OpError::invalid("Bad folder id", std::string("id"));
  std::string parent = args["parent"].asString();
  if (parent.empty() && tree == "notes")
    if (const Record* root = notesRoot(state)) parent = (*root)["id"].asString();
  std::string title = collapseSpace(args["title"].asString());
  if (!parent.empty()) {
    const Record* p = folderOf(state, parent);
    if (!p) return codeError(ErrorCode::notFound, "folder not found", std::string("parent"));
    if ((*p)["tree"].asString() != tree)
      return OpError::invalid("Folders stay in " + treeTitle(tree) + ".", std::string("parent"));
  }
  if (auto e = nameError(state, parent, title, id)) return *e;
  auto made = ctx.create(Value::object({{"id", id},
                                        {"type", "folder"},
                                        {"slug", records::idSuffix(id)},
                                        {"title", title},
                                        {"tree", tree},
                                        {"parent", parent.empty() ? Value() : Value(parent)},
                                        {"dir", uniqueDir(state, tree, parent, title, id)},
                                        {"locked", false}}));
  if (!made) return made.error();
  ctx.log("created", id, "Created folder " + inLog(title));
  return toastOut("Created folder " + inToast(title), records::routeOf(&*made, *ctx.state()));
}

// Locked or bound folders are refused with the locked code. A title equal to the current one after
// collapsing whitespace returns nothing, with no patch or log. Only the title changes; the
// directory name stays.
Out folderRename(OpContext& ctx, const Value& args) {
  auto f = ctx.must(args["id"].asString(), "folder");
  if (!f) return f.error();
  const std::string id = (*f)["id"].asString();
  if (auto m = folderRenameCheck(*ctx.state(), id)) return codeError(ErrorCode::locked, *m);
  std::string title = collapseSpace(args["title"].asString());
  std::string old = (*f)["title"].asString();
  if (title == old) return nothing();
  if (auto e = nameError(*ctx.state(), (*f)["parent"].asString(), title, id)) return *e;
  auto done = ctx.patch(id, {{"title", Value(title)}});
  if (!done) return done.error();
  ctx.log("renamed", id, "Renamed folder " + inLog(old) + " to " + inLog(title));
  return toastOut("Renamed to " + inToast(title));
}

// folderMoveCheck has confirmed that both the folder and the target exist, so the lookups below
// are sound. "Already here." maps to invalid, every other refusal to locked. The folder is copied
// before reparenting so its title comes from the record as it was.
Out folderMove(OpContext& ctx, const Value& args) {
  const std::string& id = args["id"].asString();
  const std::string& parent = args["parent"].asString();
  if (auto m = folderMoveCheck(*ctx.state(), id, parent))
    return codeError(*m == "Already here." ? ErrorCode::invalid : ErrorCode::locked, *m, std::string("parent"));
  const Record f = *ctx.get(id);
  const std::string parentTitle = folderTitle(*ctx.get(parent));
  if (auto e = reparent(ctx, f, parent)) return *e;
  const std::string title = folderTitle(f);
  ctx.log("moved", id, "Moved folder " + inLog(title) + " to " + inLog(parentTitle));
  return toastOut("Moved " + inToast(title) + " to " + inToast(parentTitle));
}

// Steps run in order: lock check, plan, refusal when pages have nowhere to go, subfolders
// reparented, pages filed, then the folder removed. The log reuses the plan text with the question
// mark turned into a full stop; the toast navigates to the parent folder, or to the tree's route
// such as "#/notes".
Out folderDelete(OpContext& ctx, const Value& args) {
  const std::string& id = args["id"].asString();
  if (auto m = folderDeleteCheck(*ctx.state(), id)) return codeError(ErrorCode::locked, *m);
  const Record f = *ctx.get(id);
  DeletePlan plan = deletePlan(*ctx.state(), f);
  if (!plan.pages.empty() && !plan.pageDestination) return OpError::invalid("No folder to move the pages to");
  for (const std::string& sub : plan.folders)
    if (auto e = reparent(ctx, *ctx.get(sub), plan.folderDestination)) return *e;
  for (const std::string& page : plan.pages)
    if (auto e = fileIn(ctx, *ctx.get(page), *plan.pageDestination)) return *e;
  auto gone = ctx.remove(id);
  if (!gone) return gone.error();
  const std::string title = folderTitle(f);
  std::string line = plan.text;
  if (plan.empty()) {
    line = "Deleted folder " + inLog(title);
  } else if (std::size_t q = line.find('?'); q != std::string::npos) {
    line[q] = '.';
  }
  ctx.log("deleted", id, line);
  const Record* parent = folderOf(*ctx.state(), f["parent"].asString());
  std::string nav = parent ? records::routeOf(parent, *ctx.state()) : "#/" + f["tree"].asString();
  return toastOut("Deleted folder " + inToast(title), nav);
}

// Places a folder or placeable record in an unarchived Notes folder at a position. "Already here."
// is let through so items can be reordered in place; at most one of before and after may be given,
// null meaning absent.
Out treePlace(OpContext& ctx, const Value& args) {
  const std::string& target = args["folder"].asString();
  const Record* t = folderOf(*ctx.state(), target);
  if (!t || (*t)["tree"].asString() != "notes" || !(*t)["archived"].isNull())
    return OpError::invalid("Pick a Notes folder", std::string("folder"));
  auto found = ctx.must(args["id"].asString());
  if (!found) return found.error();
  const Record r = *found;
  const std::string id = r["id"].asString();
  std::optional<std::string> m;
  std::string from;
  if (r["type"].asString() == "folder") {
    m = folderMoveCheck(*ctx.state(), id, target);
    from = r["parent"].asString();
  } else if (auto p = placementOf(r)) {
    m = placementCheck(*ctx.state(), p->type, target);
    from = p->folder;
  } else {
    m = "Only notes and folders can move";
  }
  if (m && *m != "Already here.") return OpError::invalid(*m);
  const Value* before = args.find("before");
  const Value* after = args.find("after");
  if (before && before->isNull()) before = nullptr;
  if (after && after->isNull()) after = nullptr;
  if (!r["archived"].isNull() || (before && after)) return OpError::invalid("Invalid placement");

  // The new order is the target's current order without the item, with the item inserted before
  // the anchor, after it, or at the end when there is none. Example: a, b, c with after b gives a,
  // b, item, c. An anchor not found yields a conflict.
  std::vector<std::string> order;
  for (const Record& child : orderedChildren(*ctx.state(), target))
    if (child["id"].asString() != id) order.push_back(child["id"].asString());
  std::size_t index = order.size();
  if (const Value* anchor = before ? before : after) {
    auto it = std::find(order.begin(), order.end(), anchor->asString());
    if (it == order.end())
      return codeError(ErrorCode::conflict, "The destination changed. Try dragging again.");
    index = static_cast<std::size_t>(it - order.begin()) + (after ? 1 : 0);
  }
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(index), id);

  // Moving between folders runs the nested page.move, then drops the item from the old folder's
  // quarnOrder, patching only if it was listed.
  if (from != target) {
    if (auto e = engine::runNested(ctx, "page.move", Value::object({{"ids", Value::array({id})}, {"folder", target}})))
      return *e;
    if (const Record* old = folderOf(*ctx.state(), from); old && (*old)["quarnOrder"].isArray()) {
      json::Array kept;
      for (const Value& v : (*old)["quarnOrder"].items())
        if (v.asString() != id) kept.push_back(v);
      if (kept.size() != (*old)["quarnOrder"].size()) {
        auto done = ctx.patch(from, {{"quarnOrder", Value(std::move(kept))}}, false);
        if (!done) return done.error();
      }
    }
  }
  json::Array ids(order.begin(), order.end());
  // The full order is always written, so the target gains a quarnOrder even when it had none.
  auto placed = ctx.patch(target, {{"quarnOrder", Value(std::move(ids))}}, false);
  if (!placed) return placed.error();
  std::string title = displayTitle(r);
  if (title.empty()) title = "item";
  const std::string& folderName = (*ctx.get(target))["title"].asString();
  // An untitled target is logged as Vault.
  ctx.log("moved", id, "Placed " + inLog(title) + " in " + (folderName.empty() ? std::string("Vault") : inLog(folderName)));
  return toastOut("Reorganized " + inToast(title));
}

}  // namespace
}  // namespace folian::documents

namespace folian::engine {

// Registers each folder operation under its operation name.
void addFoldersOps(ExecTable& execs) {
  using namespace documents;
  execs["folder.create"] = folderCreate;
  execs["folder.rename"] = folderRename;
  execs["folder.move"] = folderMove;
  execs["folder.delete"] = folderDelete;
  execs["quarn.tree.place"] = treePlace;
}

}  // namespace folian::engine
