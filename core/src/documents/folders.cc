/*
 * Holds the folder and page rules shared by the folder operations: title ordering and whitespace
 * cleanup, folder lookups by id, role and binding, and checks that return a user-facing message
 * when a rename, move, delete, placement or title is refused and nullopt when it is allowed.
 * Planning helpers compute outcomes without changing state: deletePlan says where a folder's
 * contents go, uniqueDir picks a free directory name and titleCheck suggests another title.
 * Listing helpers sort a folder's children, with the folder's quarnOrder array overriding the
 * default order, and moveTargets runs folderMoveCheck and placementCheck against every folder.
 */
#include "folian/documents/folders.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "folian/records/ids.h"
#include "folian/records/indexes.h"
#include "folian/records/lookup.h"
#include "folian/records/model.h"
#include "folian/records/text.h"
#include "folian/unicode.h"

namespace folian::documents {
namespace {

using json::Value;

// č, š and ž become their base letter plus '~', so they sort after the base letter followed by any
// ASCII letter and before the next letter; each whitespace character becomes one space and every
// other code point goes through normalizeText on its own.
std::string sortKey(std::string_view text) {
  std::string key;
  for (char32_t c : unicode::decodeUtf8(text)) {
    if (c == U'č' || c == U'Č') key += "c~";
    else if (c == U'š' || c == U'Š') key += "s~";
    else if (c == U'ž' || c == U'Ž') key += "z~";
    else if (unicode::isWhiteSpace(c)) key += ' ';
    else key += records::normalizeText(unicode::encodeUtf8(std::u32string(1, c)));
  }
  return key;
}

// Lowers ASCII letters only; other bytes, including UTF-8 sequences, stay as they are.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

std::string typeLabelLower(std::string_view type) {
  const records::TypeInfo* info = records::typeInfo(type);
  return lower(info ? info->label : type);
}

std::string treeName(std::string_view tree) { return tree == "wiki" ? "Wiki" : "Notes"; }

std::string lockMessage(const Record& folder) {
  const std::string& role = folder["role"].asString();
  if (auto m = records::folderRoleMessage(role)) return std::string(*m);
  return "This folder is locked.";
}

bool isArchived(const Record& r) { return !r["archived"].isNull() && r.find("archived"); }

// Example: counted(1, "note", "notes") is "1 note", counted(0, ...) is "0 notes".
std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

// Raw byte order breaks ties between titles with equal keys, so distinct titles never compare
// equal.
bool titleLess(std::string_view a, std::string_view b) {
  std::string ka = sortKey(a), kb = sortKey(b);
  if (ka != kb) return ka < kb;
  return a < b;
}

// Drops leading and trailing whitespace and turns each inner run into one space: a space is pushed
// only before a following character, and `blank` is set only once something is kept. Example: "  a
// \t b " gives "a b".
std::string collapseSpace(std::string_view text) {
  std::u32string out;
  bool blank = false;
  for (char32_t c : unicode::decodeUtf8(text)) {
    if (unicode::isWhiteSpace(c)) {
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(U' ');
    blank = false;
    out.push_back(c);
  }
  return unicode::encodeUtf8(out);
}

// Keeps code points while they fit in max − 1 UTF-16 units, then adds "…" (one unit), so a cut
// title is at most max units and never splits a surrogate pair. Example: "abcdefg" with max 5
// gives "abcd…".
std::string cutTitle(std::string_view text, std::size_t max) {
  if (unicode::utf16Length(text) <= max) return std::string(text);
  std::u32string kept;
  std::size_t units = 0;
  for (char32_t c : unicode::decodeUtf8(text)) {
    std::size_t w = c > 0xFFFF ? 2 : 1;
    if (units + w > max - 1) break;
    kept.push_back(c);
    units += w;
  }
  return unicode::encodeUtf8(kept) + "…";
}

// The Notes root is the first folder with role inbox in the notes tree; nullptr when there is
// none.
const Record* notesRoot(const VaultState& state) {
  for (const Record& f : records::recordsOfType(state, "folder"))
    if (f["role"].asString() == "inbox" && f["tree"].asString() == "notes")
      return state.getRecord(f["id"].asString());
  return nullptr;
}

const Record* folderOf(const VaultState& state, std::string_view id) {
  const Record* r = state.getRecord(id);
  return r && (*r)["type"].asString() == "folder" ? r : nullptr;
}

// Untitled folders fall back to their directory name.
std::string folderTitle(const Record& folder) {
  const std::string& title = folder["title"].asString();
  return title.empty() ? folder["dir"].asString() : title;
}

// The bind field holds the id of the owning record; empty or unknown ids give nullptr.
const Record* boundOwner(const VaultState& state, const Record& folder) {
  const std::string& bind = folder["bind"].asString();
  return bind.empty() ? nullptr : state.getRecord(bind);
}

// Linear scan over all folders; the first folder bound to the page wins.
const Record* boundFolderOf(const VaultState& state, std::string_view pageId) {
  for (const Record& f : records::recordsOfType(state, "folder"))
    if (f["bind"].asString() == pageId) return state.getRecord(f["id"].asString());
  return nullptr;
}

// Page types keep their folder at the top level; body-facet records are notes whose folder sits
// under body; anything else has no placement.
std::optional<Placement> placementOf(const Record& record) {
  const std::string type = record["type"].asString();
  if (records::isPageType(type)) return Placement{type, record["folder"].asString()};
  if (records::hasFacet(record, "body")) return Placement{"note", record["body"]["folder"].asString()};
  return std::nullopt;
}

std::string pageTitle(const Record& record) {
  return records::hasFacet(record, "body") ? records::noteTitle(record) : record["title"].asString();
}

namespace {

// Missing, locked or bound: what no folder rename, move or delete gets past.
std::optional<std::string> fixed(const VaultState& state, std::string_view id, std::string_view verb) {
  // Checks run missing, then locked, then bound. With an empty verb the bound message ends "It
  // moves with it."; otherwise it names the owner's lower-cased type, as in "Belongs to Alpha.
  // Delete the project instead."
  const Record* f = folderOf(state, id);
  if (!f) return std::string("Folder not found.");
  if ((*f)["locked"].asBool()) return lockMessage(*f);
  if (const Record* owner = boundOwner(state, *f)) {
    std::string head = "Belongs to " + records::titleOf(owner) + ". ";
    if (verb.empty()) return head + "It moves with it.";
    return head + std::string(verb) + " the " + typeLabelLower((*owner)["type"].asString()) + " instead.";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> folderRenameCheck(const VaultState& state, std::string_view id) {
  return fixed(state, id, "Rename");
}

std::optional<std::string> folderDeleteCheck(const VaultState& state, std::string_view id) {
  return fixed(state, id, "Delete");
}

std::optional<std::string> folderFixedCheck(const VaultState& state, std::string_view id) {
  return fixed(state, id, "");
}

// The first failing check wins: fixed, empty target, missing target, different tree, this folder
// on the target's path (a cycle), same parent, then a name clash at the target. Callers match the
// exact text "Already here." to treat that case apart from real refusals.
std::optional<std::string> folderMoveCheck(const VaultState& state, std::string_view id, std::string_view target) {
  if (auto m = fixed(state, id, "")) return m;
  // Sound because fixed returns nullopt only after folderOf found the folder.
  const Record& f = *folderOf(state, id);
  if (target.empty()) return std::string("Folders live inside Notes or Wiki.");
  const Record* t = folderOf(state, target);
  if (!t) return std::string("Target folder not found.");
  const std::string& tree = f["tree"].asString();
  if ((*t)["tree"].asString() != tree) return "Folders stay in " + treeName(tree) + ".";
  for (const Record& step : records::folderPath(state, target))
    if (step["id"].asString() == id) return std::string("A folder can't move into itself.");
  if (f["parent"].asString() == target) return std::string("Already here.");
  return folderNameCheck(state, target, f["title"].asString(), id);
}

// Compares normalized titles against sibling folders, skipping ownId so a folder never clashes
// with itself. Under a known parent only folders of its tree count; at the root, root folders of
// both trees are compared. The title is not whitespace-collapsed here; folderCreate and
// folderRename collapse it first.
std::optional<std::string> folderNameCheck(const VaultState& state, std::string_view parent, std::string_view title,
                                           std::string_view ownId) {
  std::string folded = records::normalizeText(title);
  if (folded.empty()) return std::string("Name can't be empty.");
  if (title.find('/') != std::string_view::npos) return std::string("Folder names can't contain /.");
  const Record* p = parent.empty() ? nullptr : folderOf(state, parent);
  for (const Record& f : records::childrenOf(state, parent)) {
    if (f["type"].asString() != "folder" || f["id"].asString() == ownId) continue;
    if (p && f["tree"].asString() != (*p)["tree"].asString()) continue;
    if (records::normalizeText(f["title"].asString()) == folded)
      return "A folder called " + f["title"].asString() + " exists here.";
  }
  return std::nullopt;
}

// The tree comes from the type's TypeInfo, defaulting to notes. Notes may go in any Notes folder;
// topics anywhere in the Wiki except under the people, orgs, wiki-places and wiki-projects role
// folders; every other type needs its home role folder on the target's path.
std::optional<std::string> placementCheck(const VaultState& state, std::string_view pageType,
                                          std::string_view folder) {
  const Record* f = folderOf(state, folder);
  if (!f) return std::string("Folder not found.");
  const records::TypeInfo* info = records::typeInfo(pageType);
  std::string tree = info && !info->tree.empty() ? std::string(info->tree) : "notes";
  if ((*f)["tree"].asString() != tree)
    return std::string(tree == "notes" ? "Notes stay in Notes." : "Wiki pages stay in the Wiki.");
  if (pageType == "note") return std::nullopt;
  std::vector<Record> path = records::folderPath(state, folder);
  if (pageType == "topic") {
    for (const Record& step : path) {
      const std::string& role = step["role"].asString();
      if (role == "people" || role == "orgs" || role == "wiki-places" || role == "wiki-projects")
        return std::string("Wiki pages go in Business, Places, Topics or your own folders.");
    }
    return std::nullopt;
  }
  // A missing TypeInfo leaves home null and returns here, so info->plural below is reached only
  // with info set.
  const Record* home = info ? records::folderByRole(state, info->homeRole) : nullptr;
  if (!home) return std::string("Home folder missing.");
  for (const Record& step : path)
    if (step["id"].asString() == (*home)["id"].asString()) return std::nullopt;
  return std::string(info->plural) + " live in " + folderPathText(state, (*home)["id"].asString()) + ".";
}

// The page-type argument is unused. Every page or body record except ownId is scanned; the first
// with the same normalized title is the clash, and all normalized titles are gathered so the hint
// avoids them.
std::optional<OpError> titleCheck(const VaultState& state, std::string_view, std::string_view title,
                                  std::string_view folder, std::string_view ownId) {
  std::string clean = collapseSpace(title);
  if (clean.empty()) return OpError::invalid("Name can't be empty", std::string("title"));
  if (unicode::utf16Length(clean) > 200) return OpError::invalid("Name is too long", std::string("title"));
  std::unordered_set<std::string> taken;
  const Record* clash = nullptr;
  std::string folded = records::normalizeText(clean);
  state.forEachRecord([&](const Record& r) {
    const std::string type = r["type"].asString();
    bool body = records::hasFacet(r, "body");
    if (!body && !records::isPageType(type)) return;
    std::string t = records::normalizeText(pageTitle(r));
    if (r["id"].asString() == ownId) return;
    if (!clash && t == folded) clash = &r;
    taken.insert(std::move(t));
  });
  if (!clash) return std::nullopt;
  bool note = records::hasFacet(*clash, "body") || (*clash)["type"].asString() == "note";
  std::string kind = note ? "note" : typeLabelLower((*clash)["type"].asString());
  const Record* f = folderOf(state, folder);
  std::string hint = clean + " · " + (f ? folderTitle(*f) : std::string("new"));
  // The hint starts as "Title · Folder" (or "Title · new" when the folder is unknown); while taken
  // it becomes "Title 2", "Title 3" and so on, dropping the folder part.
  for (std::size_t n = 2; taken.count(records::normalizeText(hint)); ++n) hint = clean + " " + std::to_string(n);
  return OpError{ErrorCode::duplicateTitle, "A " + kind + " called " + pageTitle(*clash) + " exists",
                 std::string("title"), hint};
}

// `current` is kept while no sibling folder of the same tree uses it; otherwise the title's slug,
// then slug-2, slug-3 and so on. Example: with slug "ideas" and "ideas-2" taken, the result is
// "ideas-3".
std::string uniqueDir(const VaultState& state, std::string_view tree, std::string_view parent, std::string_view title,
                      std::string_view ownId, std::string_view current) {
  std::unordered_set<std::string> taken;
  for (const Record& f : records::childrenOf(state, parent))
    if (f["type"].asString() == "folder" && f["tree"].asString() == tree && f["id"].asString() != ownId)
      taken.insert(f["dir"].asString());
  if (!current.empty() && !taken.count(std::string(current))) return std::string(current);
  std::string base = records::slugify(title);
  if (!taken.count(base)) return base;
  for (std::size_t n = 2;; ++n) {
    std::string candidate = base + "-" + std::to_string(n);
    if (!taken.count(candidate)) return candidate;
  }
}

// Subfolders always go to the folder's parent, which may be the empty tree root. Pages go to the
// parent folder too; at the root they go to the first other folder with role topics (wiki) or
// inbox (notes), else the first unlocked root folder of the tree, else nowhere, leaving
// pageDestination unset.
DeletePlan deletePlan(const VaultState& state, const Record& folder) {
  DeletePlan plan;
  const std::string& id = folder["id"].asString();
  const std::string& tree = folder["tree"].asString();
  for (const Record& child : records::childrenOf(state, id)) {
    if (child["type"].asString() == "folder") plan.folders.push_back(child["id"].asString());
    else plan.pages.push_back(child["id"].asString());
  }
  plan.folderDestination = folder["parent"].asString();
  const Record* parent = folderOf(state, plan.folderDestination);
  std::string pageLabel, folderLabel;
  if (parent) {
    plan.pageDestination = plan.folderDestination;
    pageLabel = folderLabel = folderTitle(*parent);
  } else {
    folderLabel = treeName(tree);
    const Record* fallback = nullptr;
    std::string role = tree == "wiki" ? "topics" : "inbox";
    for (const Record& f : records::recordsOfType(state, "folder"))
      if (f["role"].asString() == role && f["tree"].asString() == tree && f["id"].asString() != id) {
        fallback = &f;
        break;
      }
    if (!fallback)
      for (const Record& f : records::childrenOf(state, ""))
        if (f["type"].asString() == "folder" && f["tree"].asString() == tree && f["id"].asString() != id &&
            !f["locked"].asBool()) {
          fallback = &f;
          break;
        }
    if (fallback) {
      plan.pageDestination = (*fallback)["id"].asString();
      pageLabel = treeName(tree) + " › " + folderTitle(*fallback);
    } else {
      pageLabel = treeName(tree);
    }
  }
  const std::string title = folderTitle(folder);
  // Example: two notes and one subfolder under Work read "Delete X? Its 2 notes and 1 folder move
  // to Work."; at the root with an Inbox fallback, "Its 2 notes move to Notes › Inbox and its 1
  // folder to Notes."
  plan.text = "Delete " + title + "?";
  if (plan.empty()) return plan;
  std::string pages = tree == "wiki" ? counted(plan.pages.size(), "page", "pages")
                                     : counted(plan.pages.size(), "note", "notes");
  std::string folders = counted(plan.folders.size(), "folder", "folders");
  if (pageLabel == folderLabel || plan.pages.empty() || plan.folders.empty()) {
    std::string what = plan.pages.empty() ? folders : plan.folders.empty() ? pages : pages + " and " + folders;
    // Singular "moves" only when exactly one item moves in total.
    bool one = plan.pages.size() + plan.folders.size() == 1;
    plan.text += " Its " + what + (one ? " moves" : " move") + " to " + (plan.pages.empty() ? folderLabel : pageLabel) + ".";
  } else {
    plan.text += " Its " + pages + (plan.pages.size() == 1 ? " moves" : " move") + " to " + pageLabel + " and its " +
                 folders + " to " + folderLabel + ".";
  }
  return plan;
}

std::vector<Record> childFolders(const VaultState& state, std::string_view folder, std::string_view tree) {
  std::vector<Record> out;
  for (const Record& r : records::childrenOf(state, folder))
    if (r["type"].asString() == "folder" && r["tree"].asString() == tree) out.push_back(r);
  std::stable_sort(out.begin(), out.end(),
                   [](const Record& a, const Record& b) { return titleLess(folderTitle(a), folderTitle(b)); });
  return out;
}

// Wiki folders list pages by title; any other folder, including a missing one, lists the greatest
// "updated" string first. Archived pages are kept only when asked.
std::vector<Record> childPages(const VaultState& state, std::string_view folder, bool archived) {
  std::vector<Record> out;
  for (const Record& r : records::childrenOf(state, folder))
    if (r["type"].asString() != "folder" && (archived || !isArchived(r))) out.push_back(r);
  const Record* f = folderOf(state, folder);
  if (f && (*f)["tree"].asString() == "wiki")
    std::stable_sort(out.begin(), out.end(),
                     [](const Record& a, const Record& b) { return titleLess(pageTitle(a), pageTitle(b)); });
  else
    std::stable_sort(out.begin(), out.end(), [](const Record& a, const Record& b) {
      return a["updated"].asString() > b["updated"].asString();
    });
  return out;
}

// Notes-tree folders come before pages. Ids in the folder's quarnOrder move to the front in that
// order; unlisted children share the rank one past the list and, the sort being stable, keep their
// default order after it. Non-string entries are ignored and a repeated id keeps its first
// position.
std::vector<Record> orderedChildren(const VaultState& state, std::string_view folder) {
  std::vector<Record> out = childFolders(state, folder, "notes");
  for (Record& page : childPages(state, folder)) out.push_back(std::move(page));
  const Record* f = folderOf(state, folder);
  if (!f) return out;
  std::unordered_map<std::string, std::size_t> position;
  for (const Value& id : (*f)["quarnOrder"].items())
    if (id.isString()) position.emplace(id.asString(), position.size());
  if (position.empty()) return out;
  auto rank = [&](const Record& r) {
    auto it = position.find(r["id"].asString());
    return it == position.end() ? position.size() : it->second;
  };
  std::stable_sort(out.begin(), out.end(), [&](const Record& a, const Record& b) { return rank(a) < rank(b); });
  return out;
}

namespace {

// Counts non-archived non-folder records in the whole subtree; the seen set stops cycles and
// folders past depth 64 add nothing.
std::size_t countPages(const VaultState& state, std::string_view folder, int depth,
                       std::unordered_set<std::string>& seen) {
  if (depth > 64 || !seen.insert(std::string(folder)).second) return 0;
  std::size_t n = 0;
  for (const Record& r : records::childrenOf(state, folder)) {
    if (r["type"].asString() == "folder") n += countPages(state, r["id"].asString(), depth + 1, seen);
    else if (!isArchived(r)) ++n;
  }
  return n;
}

}  // namespace

std::size_t pageCount(const VaultState& state, std::string_view folder) {
  std::unordered_set<std::string> seen;
  return countPages(state, folder, 1, seen);
}

std::string folderPathText(const VaultState& state, std::string_view folder) {
  return records::folderPathLabel(state, folder, " › ");
}

// A folder is offered only if every id can go there: folders through folderMoveCheck, placeable
// records through placementCheck and not already in it. An unknown or unplaceable id, or an empty
// list, yields no targets. Results sort by their path text.
std::vector<Record> moveTargets(const VaultState& state, const std::vector<std::string>& ids) {
  std::vector<std::pair<std::string, Record>> out;
  for (const Record& target : records::recordsOfType(state, "folder")) {
    const std::string& tid = target["id"].asString();
    bool all = !ids.empty();
    for (const std::string& id : ids) {
      const Record* r = state.getRecord(id);
      if (!r) {
        all = false;
      } else if ((*r)["type"].asString() == "folder") {
        all = !folderMoveCheck(state, id, tid);
      } else if (auto p = placementOf(*r)) {
        all = p->folder != tid && !placementCheck(state, p->type, tid);
      } else {
        all = false;
      }
      if (!all) break;
    }
    if (all) out.emplace_back(folderPathText(state, tid), target);
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return titleLess(a.first, b.first); });
  std::vector<Record> targets;
  for (auto& [path, f] : out) targets.push_back(std::move(f));
  return targets;
}

}  // namespace folian::documents
