// How the operation files hand their execs to the registry.
#pragma once

#include <map>
#include <string>

#include "folian/engine/engine.h"

namespace folian::engine {

using ExecTable = std::map<std::string, Exec, std::less<>>;

void addEngineOps(ExecTable& execs);  // undo, redo, the bulk operations
void addIntakeOps(ExecTable& execs);  // agents, proposals, outside edits

// The operations of the product's features, each file registering its own.
void addNotesOps(ExecTable& execs);    // pages, notes, bodies and the notebook
void addFoldersOps(ExecTable& execs);  // folders and the custom order of the Notes tree
void addRemindersOps(ExecTable& execs);  // reminder entries on records
void addTodosOps(ExecTable& execs);    // todos: adding, completing, statuses, order, planning
void addLinksOps(ExecTable& execs);    // an item's links and context
void addFacetsOps(ExecTable& execs);   // adding and removing an item's facets
void addPropsOps(ExecTable& execs);    // properties and relations of typed records

}  // namespace folian::engine
