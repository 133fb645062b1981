// The folder model of the Notes and Wiki trees: roles and locks, the Notes
// root, bound folders, the checks that guard renaming, moving and deleting
// folders and placing pages, the title check, and the read functions the
// folder screens use. Every function is pure over one state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folian/records/state.h"
#include "folian/result.h"

namespace folian::documents {

using records::Record;
using records::VaultState;

// Titles in the order lists show them: folded, with č, š and ž after c, s
// and z, ties broken by the text itself.
bool titleLess(std::string_view a, std::string_view b);

// Whitespace runs collapsed to one blank, both ends trimmed.
std::string collapseSpace(std::string_view text);

// The text cut to `max` UTF-16 units, its last one replaced by "…" when cut.
std::string cutTitle(std::string_view text, std::size_t max);

// The folder with role `inbox` of the Notes tree: the single Notes root.
const Record* notesRoot(const VaultState& state);
// A folder record under this identifier, or nullptr.
const Record* folderOf(const VaultState& state, std::string_view id);
// The folder's title, else its `dir`.
std::string folderTitle(const Record& folder);
// The page that owns a bound folder, when it still exists.
const Record* boundOwner(const VaultState& state, const Record& folder);
// The first folder bound to the record, or nullptr.
const Record* boundFolderOf(const VaultState& state, std::string_view pageId);

// The placement of a record: its page type and folder. A typed page gives
// its type and `folder`, an item with a body "note" and the facet's folder;
// other records have none.
struct Placement {
  std::string type;
  std::string folder;
};
std::optional<Placement> placementOf(const Record& record);

// Checks; each answers nullopt when allowed, else the message.
std::optional<std::string> folderRenameCheck(const VaultState& state, std::string_view id);
std::optional<std::string> folderDeleteCheck(const VaultState& state, std::string_view id);
// Only what keeps a folder from ever moving: missing, locked or bound.
std::optional<std::string> folderFixedCheck(const VaultState& state, std::string_view id);
// `target` empty means the top level.
std::optional<std::string> folderMoveCheck(const VaultState& state, std::string_view id, std::string_view target);
// `parent` empty means the top level, where every root folder of both trees
// is a sibling.
std::optional<std::string> folderNameCheck(const VaultState& state, std::string_view parent,
                                           std::string_view title, std::string_view ownId);
std::optional<std::string> placementCheck(const VaultState& state, std::string_view pageType,
                                          std::string_view folder);
// The title check for a page of `pageType` filed in `folder`: `invalid` on
// field `title` for an empty or too long name, `duplicate-title` with a free
// suggested title as hint when another page has the same folded title.
std::optional<OpError> titleCheck(const VaultState& state, std::string_view pageType, std::string_view title,
                                  std::string_view folder, std::string_view ownId);

// The display title of a page: a note's own title, else the record's title.
std::string pageTitle(const Record& record);

// A `dir` unique among the folders of `tree` under `parent`: `current` when
// it is free there, else the slug of `title` made unique with "-2", "-3", ….
std::string uniqueDir(const VaultState& state, std::string_view tree, std::string_view parent,
                      std::string_view title, std::string_view ownId, std::string_view current = {});

// What deleting a folder does with what it holds.
struct DeletePlan {
  std::vector<std::string> pages;    // every page filed directly in it
  std::vector<std::string> folders;  // its direct sub-folders
  std::string folderDestination;     // the folder's parent, "" at the top
  std::optional<std::string> pageDestination;  // nullopt when none exists
  std::string text;                  // "Delete X? Its 2 notes and 1 folder move to Vault."
  bool empty() const { return pages.empty() && folders.empty(); }
};
DeletePlan deletePlan(const VaultState& state, const Record& folder);

// The folders directly under `folder` ("" for the top level) in `tree`,
// sorted by title.
std::vector<Record> childFolders(const VaultState& state, std::string_view folder, std::string_view tree);
// The pages filed directly in a folder, archived ones only when asked;
// newest first in the Notes tree, by title in the Wiki tree.
std::vector<Record> childPages(const VaultState& state, std::string_view folder, bool archived = false);
// The child folders and pages of a Notes folder in its custom order: ids in
// `quarnOrder` first, in that order, then the rest as listed.
std::vector<Record> orderedChildren(const VaultState& state, std::string_view folder);
// Non-archived pages in the folder and its sub-folders, at most 64 levels down.
std::size_t pageCount(const VaultState& state, std::string_view folder);
// The folder path joined with " › ".
std::string folderPathText(const VaultState& state, std::string_view folder);
// Every folder into which all of `ids` may move, sorted by display path.
std::vector<Record> moveTargets(const VaultState& state, const std::vector<std::string>& ids);

}  // namespace folian::documents
