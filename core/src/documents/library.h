// The documents library and the folder sidebar as view models: note views,
// the listed documents with their details and kind labels, the documents
// list (views, category, folder, search, sort, paging), its heading and
// storage line, and the sidebar's modes with their rows and current marks.
//
// Everything derived from a state is built once per state (and per notebook
// lists of attachments and bookmarks) and then reused, so a search keystroke
// costs what its matches cost, not what the vault holds.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "folian/json.h"
#include "folian/records/state.h"

namespace folian::documents {

// The note view of an item with a body: the record's own fields as the
// Documents screens use them.
struct NoteView {
  std::string id;
  std::string title;   // the facet's own title, else the record's
  std::string slug;    // the facet's own slug, else the record's
  std::string folder;  // body.folder
  std::string date;    // body.date (daily notes), or ""
  std::string event;   // the record itself for a meeting note made from an event, else links.about
  std::string created;
  std::string updated;
  bool archived = false;
  json::Value record;
};
// Every item with a body, in storage order; computed once per state.
const std::vector<NoteView>& noteViews(const records::VaultState& state);

// The note a route "#/notes/<slug>" opens: the first item with a body (in
// storage order, archived ones included) whose note slug is `slug`.
std::optional<std::string> noteBySlug(const records::VaultState& state, std::string_view slug);

// A document's filing details; a note without them has the defaults
// (category "Other", everything else empty).
struct Details {
  std::string category = "Other";
  std::string issuer, issued, expires, reference, tags;
};
Details detailsOf(const json::Value& record);

struct Category {
  std::string_view key;
  std::string_view plural;
};
// The nine categories in the order the library offers them.
std::span<const Category> categoryTable();

// "PDF" for application/pdf, "PHOTO" for any image/ type, else "FILE".
std::string_view kindLabel(std::string_view mime);

// "<MiB with one decimal, halves rounded up> / 32 MiB used".
std::string storageLine(std::uint64_t bytes);

// A key whose byte order sorts titles in the Slovenian alphabet: folded as
// normalizeText folds (case, accents, white space), except that č, š and ž
// stay letters of their own right after c, s and z.
std::string titleKey(std::string_view title);

// The lower-cased search text of documents, kept across states: an entry is
// reused while the document's record and attachment names are unchanged,
// and entries of documents no longer listed are dropped at each rebuild.
class SearchTextCache {
 public:
  struct Entry;
  SearchTextCache();
  ~SearchTextCache();
  SearchTextCache(const SearchTextCache&) = delete;
  SearchTextCache& operator=(const SearchTextCache&) = delete;

  std::unordered_map<std::string, std::shared_ptr<Entry>>& entries() { return entries_; }
  std::uint64_t nextGeneration() { return ++generation_; }

 private:
  std::unordered_map<std::string, std::shared_ptr<Entry>> entries_;
  std::uint64_t generation_ = 0;
};

enum class LibrarySort { recent, title, added };

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

struct ListQuery {
  std::string view = "all";          // "all", "recent" or "starred"; anything else is "all"
  std::string category;              // "" or "all": every category
  std::string folder;                // "": every folder
  std::string query;                 // searched as given, ignoring case
  std::optional<LibrarySort> sort;   // default: `added` in the recent view, else `recent`
  std::size_t offset = 0;
  std::size_t limit = kNoLimit;
  std::string today;                 // the reference day of "Expires <date>"
};

struct ListResult {
  json::Array rows;
  std::size_t count = 0;  // matching rows before offset and limit
  std::string heading;
  std::string storage;
  std::string emptyTitle;  // what the list shows without any matching row
  std::string emptyText;
};

// The documents list. `notebook` is the vault's notebook (null: all lists
// empty); `cache` may be null.
ListResult libraryList(const records::VaultState& state, const json::Value& notebook,
                       SearchTextCache* cache, const ListQuery& query);

struct SidebarQuery {
  std::string mode = "all";  // all, recent, starred, categories, folders; anything else is "all"
  std::string query;         // trimmed, then searched ignoring case
  std::string folder;        // the open folder route, or ""
  std::string category;      // the route's category, or ""
  std::string open;          // the document open in pane 1, or ""
  std::size_t offset = 0;
  std::size_t limit = kNoLimit;
};

struct SidebarResult {
  std::string heading;
  std::string label;
  json::Array rows;
  std::size_t count = 0;  // rows before offset and limit
  std::optional<std::string> countLine;
  std::optional<std::string> empty;  // the empty state's text when no row matches
};

SidebarResult librarySidebar(const records::VaultState& state, const json::Value& notebook,
                             SearchTextCache* cache, const SidebarQuery& query);

// The library route for a view and a category ("" for none).
std::string libraryRoute(std::string_view view, std::string_view category);

}  // namespace folian::documents
