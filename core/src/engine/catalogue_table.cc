/*
 * Holds the fixed catalogue of operation names with their display labels, flags, allowed caller
 * roles and identifier argument names, and answers lookups on it. The table is built once, on
 * first use, inside a function-local static vector, and both catalogue() and catalogueEntry() read
 * that same vector. Because the vector is never modified after construction, the span and entry
 * pointers handed out stay valid for the rest of the program.
 */
#include <algorithm>

#include "folian/engine/catalogue.h"

namespace folian::engine {
namespace {

using V = std::vector<std::string_view>;
// Shared role lists reused by most entries; each entry gets its own copy of the vector through
// e().
const V kWebCli{"web", "cli"};
const V kWeb{"web"};

// The parameters run name, label, online, undoable, roles, ids, bulk, isProtected, but the entry
// is built in the order name, label, online, undoable, bulk, isProtected, roles, ids. So a
// trailing `{}, true` sets bulk on an entry with no identifier names.
CatalogueEntry e(std::string_view name, std::string_view label, bool online, bool undoable, V roles,
                 V ids = {}, bool bulk = false, bool isProtected = false) {
  return {name, label, online, undoable, bulk, isProtected, std::move(roles), std::move(ids)};
}

// A function-local static is initialised on the first call only, and the language makes that
// initialisation thread-safe. Every later call returns the same vector.
const std::vector<CatalogueEntry>& table() {
  // Only read while the static below is built; later calls construct it and then leave it unused.
  const V agentWebCli{"web", "cli", "agent-intake"};
  static const std::vector<CatalogueEntry> entries = {
      e("notes.property.set", "Edit note property", false, true, kWeb),
      e("notes.title.set", "Rename note", false, true, kWeb),
      e("product.record.details", "Update details", false, true, kWeb),
      e("product.record.create", "Create record", false, true, kWeb),
      e("product.record.title", "Rename record", false, true, kWeb),
      e("quarn.documents.import", "File documents", false, false, kWeb),
      e("quarn.tree.place", "Reorganize", false, true, kWeb),
      e("quarn.asset.put", "Update notebook", false, false, kWeb),
      e("quarn.asset.remove", "Update notebook", false, false, kWeb),
      e("quarn.asset.derived", "Update notebook", false, false, kWeb),
      e("quarn.template.put", "Update notebook", false, false, kWeb),
      e("quarn.template.remove", "Update notebook", false, false, kWeb),
      e("quarn.view.put", "Update notebook", false, false, kWeb),
      e("quarn.view.remove", "Update notebook", false, false, kWeb),
      e("quarn.bookmark.change", "Update notebook", false, false, kWeb),
      e("quarn.bookmark.batch", "Update notebook", false, false, kWeb),
      e("notes.bulk", "Update selected notes", false, true, kWeb),
      e("notes.sidebar.bulk", "Update sidebar selection", false, true, kWeb),
      e("item.create", "Create", false, true, kWebCli, {"id"}),
      e("item.rename", "Rename", false, true, kWebCli),
      e("item.delete", "Delete", false, true, kWebCli),
      e("item.addFacet", "Add", false, true, kWebCli),
      e("item.removeFacet", "Remove", false, true, kWebCli),
      e("link.set", "Link", false, true, {"web", "cli", "agent-intake", "import"}),
      e("page.create", "Create", false, true, {"web", "cli", "agent-intake", "import", "wiki-intake"},
        {"id", "boundFolderId"}),
      e("prop.set", "Edit", false, true, {"web", "cli", "agent-intake", "import", "wiki-intake"}),
      e("page.rename", "Rename", true, true, {"web", "cli", "agent-intake", "wiki-intake"}),
      e("key.change", "Change handle", true, true, kWebCli),
      e("page.archive", "Archive", false, true, kWebCli),
      e("page.restore", "Restore", false, true, kWebCli),
      e("delete", "Delete", true, true, kWebCli, {}, true),
      e("link", "Link", false, true, {"web", "cli", "agent-intake", "import", "wiki-intake"}),
      e("unlink", "Unlink", false, true, {"web", "cli", "agent-intake", "wiki-intake"}),
      e("body.set", "Edit", false, true, {"web", "cli", "agent-intake", "wiki-intake"}),
      e("undo", "Undo", false, false, kWebCli),
      e("redo", "Redo", false, false, kWebCli),
      e("folder.create", "New folder", false, true, agentWebCli, {"id"}),
      e("folder.rename", "Rename", true, true, kWebCli),
      e("folder.move", "Move", true, true, kWebCli),
      e("folder.delete", "Delete folder", true, true, kWebCli),
      e("page.move", "Move", true, true, agentWebCli),
      e("todo.add", "Add todo", false, true, {"web", "cli", "agent-intake", "import"}, {"id"}),
      e("todo.edit", "Edit", false, true, agentWebCli),
      e("todo.toggle", "Done", false, true, agentWebCli, {"nextId"}, true),
      e("todo.status", "Status", false, true, agentWebCli, {"nextId"}),
      e("todo.move", "Move", false, true, agentWebCli, {"nextId"}, true),
      e("task.setStatus", "Status", false, true, agentWebCli, {"nextId"}),
      e("task.move", "Move", false, true, agentWebCli, {"nextId"}),
      e("task.set", "Todo", false, true, agentWebCli),
      e("task.clear", "Remove from Todos", false, true, kWebCli),
      e("todo.plan", "Plan", false, true, agentWebCli, {}, true),
      e("todo.unplan", "Unplan", false, true, kWebCli, {}, true),
      e("todo.remind", "Remind", false, true, agentWebCli),
      e("todo.snooze", "Snooze", false, true, kWebCli),
      e("todo.accept", "Accept", false, true, kWebCli),
      e("calendar.replace", "Calendar sync", true, false, {"rule"}),
      e("event.create", "New event", false, true, agentWebCli, {"id"}),
      e("event.edit", "Edit event", false, true, agentWebCli),
      e("time.set", "Time", false, true, kWebCli),
      e("time.clear", "Remove time", false, true, kWebCli),
      e("note.daily", "Today's note", false, true, agentWebCli),
      e("note.meeting", "Meeting note", false, true, kWebCli, {"id"}),
      e("body.file", "Move", false, true, agentWebCli),
      e("people.field.set", "Edit", false, true, {"web", "cli", "agent-intake", "import"}),
      e("relation.set", "Edit", false, true, {"web", "cli", "agent-intake", "import"}),
      e("reminder.add", "Remind", false, true, agentWebCli),
      e("reminder.remove", "Remove reminder", false, true, kWebCli),
      e("reminder.snooze", "Snooze", false, true, kWebCli),
      e("reminder.fire", "Reminder", false, false, {"rule"}),
      e("reminder.handle", "Done", false, true, kWebCli),
      e("reminder.accept", "Accept", false, true, kWebCli),
      e("proposal.create", "Propose", false, true, {"web", "cli", "agent-intake", "import"}, {"id"}),
      e("proposal.classify", "Classify", false, true, kWebCli),
      e("proposal.approve", "Approve", true, true, kWebCli, {}, false, true),
      e("proposal.reject", "Reject", false, true, kWebCli),
      e("settings.set", "Change settings", true, true, kWebCli, {}, false, true),
      e("manual.apply", "Edited outside Orvo", true, false, {"rule"}),
      e("agent.apply", "Agent change", true, true, {"agent-intake", "wiki-intake"}),
      e("view.bulk", "Change several", false, true, kWebCli),
      e("view.bulkOnline", "Change several", true, true, kWebCli),
  };
  return entries;
}

}  // namespace

// The span views the static vector directly, so it stays valid for the program's lifetime and
// reflects the table's order.
std::span<const CatalogueEntry> catalogue() { return table(); }

// Linear scan in table order that returns the first entry whose name matches exactly. It returns
// nullptr for an unknown name, including one that differs only in case.
const CatalogueEntry* catalogueEntry(std::string_view name) {
  for (const CatalogueEntry& c : table())
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace folian::engine
