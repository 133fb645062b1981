/*
 * Validates a notebook JSON object and reports the first problem as a user-facing message, or
 * nullopt when it passes. notebookProblem first checks that each list member is a list within its
 * count limit. It then runs the template, view, attachment, history and bookmark checks in that
 * order, and each returns on its first failure. Text limits count UTF-16 units and ids are ASCII
 * only. Duplicate ids within a list are caught by sets of string_views into the notebook, so the
 * notebook must outlive the check.
 */
#include "records/notebook.h"

#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "folian/records/ids.h"
#include "folian/unicode.h"

namespace folian::records {
namespace {

using json::Value;
using Problem = std::optional<std::string>;

constexpr const char* kResources = "Invalid notebook resources";
constexpr const char* kInvalidAttachment = "Invalid attachment (maximum 8 MiB per file)";
// 8 MiB is 8388608 bytes; ceil(8388608 / 3) gives 2796203 groups of 4 characters, which is
// 11184812.
constexpr std::size_t kMaxBase64Length = 11184812;  // 8 MiB encoded, with padding

// Counts UTF-16 units, so "é" counts 1 and a character outside the Basic Multilingual Plane counts
// 2.
std::size_t units(const Value& v) { return unicode::utf16Length(v.asString()); }

// Text of at most `max` UTF-16 units.
bool isText(const Value& v, std::size_t max) { return v.isString() && units(v) <= max; }

// Text of 1 to `max` units that is not only white space.
bool isName(const Value& v, std::size_t max) {
  // The trim test rejects names made only of white space; the upper limit still counts the
  // untrimmed text.
  return isText(v, max) && !unicode::trim(v.asString()).empty();
}

// 1 to 100 letters, digits, ":", "_" and "-".
bool isNotebookId(const Value& v) {
  if (!v.isString()) return false;
  const std::string& s = v.asString();
  // The size is in bytes, but only ASCII passes the loop below, so bytes equal characters.
  if (s.empty() || s.size() > 100) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '_' ||
          c == '-'))
      return false;
  return true;
}

bool hasControl(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    char32_t cp = unicode::nextCodePoint(s, pos);
    // Covers the C0 controls below 0x20, DEL and the C1 range up to 0x9F.
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;
  }
  return false;
}

// A list member of the notebook: absent is empty; anything but a list is
// nullptr.
const json::Array* listOf(const Value& notebook, std::string_view key, const json::Array& empty) {
  const Value* v = notebook.find(key);
  // The shared empty list lets callers treat an absent member like an empty one.
  if (!v) return &empty;
  return v->isArray() ? &v->items() : nullptr;
}

Problem templatesProblem(const json::Array& templates) {
  std::unordered_set<std::string_view> ids;
  for (const Value& t : templates) {
    // An id that repeats an earlier template's id fails the insert and rejects the whole list.
    if (!t.isObject() || !isNotebookId(t["id"]) || !ids.insert(t["id"].asString()).second ||
        !isName(t["name"], 100) || !isText(t["body"], 500000))
      return "Invalid template";
  }
  return std::nullopt;
}

Problem viewsProblem(const json::Array& views) {
  std::unordered_set<std::string_view> ids;
  for (const Value& v : views) {
    const Value* bookmarked = v.find("bookmarked");
    const Value* sort = v.find("sort");
    // "bookmarked" and "sort" are optional, while "pinned" is required as a bool.
    bool ok = v.isObject() && isNotebookId(v["id"]) && ids.insert(v["id"].asString()).second &&
              isName(v["name"], 100) && isText(v["query"], 1000) && isText(v["folder"], 150) &&
              v["pinned"].isBool() && (!bookmarked || bookmarked->isBool());
    if (ok && sort) {
      const std::string& s = sort->asString();
      // Only the three sort keys are accepted.
      ok = sort->isString() && (s == "updated" || s == "created" || s == "title");
    }
    if (!ok) return "Invalid saved view";
  }
  return std::nullopt;
}

// type/subtype, each side letters, digits, "_", ".", "+" and "-".
bool isMime(const Value& v) {
  if (!isText(v, 120)) return false;
  const std::string& s = v.asString();
  std::size_t slash = s.find('/');
  // The first slash needs text on both sides; any further slash fails the character check below.
  if (slash == std::string::npos || slash == 0 || slash + 1 == s.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (i == slash) continue;
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
          c == '+' || c == '-'))
      return false;
  }
  return true;
}

bool isFileName(const Value& v) {
  if (!isName(v, 240)) return false;
  const std::string& s = v.asString();
  return s.find('/') == std::string::npos && s.find('\\') == std::string::npos && !hasControl(s);
}

// Standard Base64 with padding whose decoded length is `size`.
bool isBase64Of(const Value& v, double size) {
  if (!v.isString()) return false;
  const std::string& s = v.asString();
  // The length must be a multiple of 4 and within the encoded bound for 8 MiB.
  if (s.size() > kMaxBase64Length || s.size() % 4 != 0) return false;
  std::size_t padding = 0;
  // One or two trailing "=" set the padding. Only the characters before them are checked, so "="
  // anywhere else fails.
  if (!s.empty() && s.back() == '=') padding = s[s.size() - 2] == '=' ? 2 : 1;
  for (std::size_t i = 0; i < s.size() - padding; ++i) {
    char c = s[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'))
      return false;
  }
  // The decoded length is 3 bytes per group minus padding: "QUJD" gives 3 and "QQ==" gives 1. An
  // empty string gives 0, which never equals a valid size.
  return static_cast<double>(s.size() / 4 * 3 - padding) == size;
}

bool isAttachment(const Value& a) {
  if (!a.isObject()) return false;
  const Value& size = a["size"];
  double n = size.asNumber();
  // size must be a whole number from 1 to kMaxAttachmentBytes. It is also the length the data must
  // decode to.
  bool sizeOk = size.isNumber() && n == std::floor(n) && n >= 1 && n <= static_cast<double>(kMaxAttachmentBytes);
  return isNotebookId(a["id"]) && isNotebookId(a["note"]) && isFileName(a["name"]) && isMime(a["mime"]) &&
         sizeOk && isBase64Of(a["data"], n) && isText(a["added"], 40);
}

Problem attachmentsProblem(const json::Array& attachments) {
  std::unordered_set<std::string_view> ids;
  std::size_t total = 0;
  for (const Value& a : attachments) {
    // Shape is checked before the duplicate test, so an invalid attachment reports the generic
    // message even when its id repeats.
    if (!isAttachment(a)) return kInvalidAttachment;
    if (!ids.insert(a["id"].asString()).second) return "Duplicate attachment";
    total += static_cast<std::size_t>(a["size"].asNumber());
  }
  if (total > kMaxAttachmentTotal)
    return "Attachments exceed the 32 MiB vault allowance. Remove an attachment first.";
  return std::nullopt;
}

Problem historyProblem(const json::Array& history) {
  // The count limit is checked before any revision is inspected.
  if (history.size() > kMaxRevisions) return "History exceeds its allowance";
  std::size_t bytes = 0;
  for (const Value& r : history) {
    if (!r.isObject() || !isNotebookId(r["id"]) || !isNotebookId(r["note"]) || !isText(r["title"], 1000) ||
        !isText(r["body"], 500000) || !isText(r["at"], 40))
      return "Invalid revision";
    // Bytes are counted in UTF-8, while the per-body limit above counts UTF-16 units.
    bytes += r["body"].asString().size();
  }
  if (bytes > kMaxHistoryBytes) return "History exceeds its allowance";
  return std::nullopt;
}

bool allowedBookmarkField(std::string_view kind, std::string_view field) {
  // Every kind may carry id, parent, label and kind. Note and folder add target, heading adds
  // target and heading, and search adds query, pinned and bookmarked. Groups and unknown kinds
  // allow nothing more.
  if (field == "id" || field == "parent" || field == "label" || field == "kind") return true;
  if (kind == "note" || kind == "folder") return field == "target";
  if (kind == "heading") return field == "target" || field == "heading";
  if (kind == "search") return field == "query" || field == "pinned" || field == "bookmarked";
  return false;
}

// The checks of one bookmark, in their order; the parent chain is checked
// once all are known.
Problem bookmarkProblem(const Value& b, std::unordered_set<std::string_view>& ids) {
  const Value& parent = b["parent"];
  const Value& label = b["label"];
  const std::string& kind = b["kind"].asString();
  bool knownKind = kind == "group" || kind == "note" || kind == "folder" || kind == "heading" || kind == "search";
  // "parent" must be present, either null for the top level or a notebook id. The label may be
  // empty here, is limited to 100 units and may hold no control characters.
  if (!b.isObject() || !isNotebookId(b["id"]) || !ids.insert(b["id"].asString()).second || !b.find("parent") ||
      !(parent.isNull() || isNotebookId(parent)) || !isText(label, 100) ||
      hasControl(label.asString()) || !knownKind)
    return "Invalid bookmark";
  for (const auto& [field, value] : b.members())
    if (!allowedBookmarkField(kind, field)) return "Invalid bookmark field";
  // Only groups require a non-blank label.
  if (kind == "group" && unicode::trim(label.asString()).empty()) return "Name the bookmark group";
  if ((kind == "note" || kind == "folder" || kind == "heading") &&
      !(b["target"].isString() && isRecordId(b["target"].asString())))
    return "Invalid bookmark target";
  if (kind == "heading") {
    const Value& heading = b["heading"];
    if (!heading.isString() || heading.asString().empty() || units(heading) > 500)
      return "Invalid heading bookmark";
  }
  if (kind == "search") {
    const Value& query = b["query"];
    const Value* bookmarked = b.find("bookmarked");
    const Value& pinned = b["pinned"];
    if (!isText(query, 1000) || !pinned.isBool() || (bookmarked && !bookmarked->isBool()))
      return "Enter a search before bookmarking it";
    // Without "bookmarked", the pinned flag stands in. When that flag is true the query may be
    // blank, so pinned true with query "" passes.
    bool bookmarkedNotes = bookmarked ? bookmarked->asBool() : pinned.asBool();
    if (!bookmarkedNotes && unicode::trim(query.asString()).empty()) return "Enter a search before bookmarking it";
  }
  return std::nullopt;
}

Problem bookmarksProblem(const Value* list) {
  // A notebook without bookmarks passes.
  if (!list) return std::nullopt;
  if (!list->isArray() || list->size() > kMaxBookmarks) return "Keep up to 500 bookmarks";
  std::unordered_set<std::string_view> ids;
  for (const Value& b : list->items())
    if (auto problem = bookmarkProblem(b, ids)) return problem;

  // Every chain of parents reaches the top level through groups only, within
  // the depth limit and without meeting a bookmark twice.
  std::unordered_map<std::string_view, const Value*> byId;
  // Ids are unique after the first pass, so each emplace adds a new entry.
  for (const Value& b : list->items()) byId.emplace(b["id"].asString(), &b);
  for (const Value& b : list->items()) {
    const Value* parent = &b["parent"];
    std::size_t depth = 0;
    while (!parent->isNull()) {
      auto it = byId.find(parent->asString());
      // Each step up must land on an existing group. Counting the steps against kMaxBookmarkDepth
      // also ends any cycle, which would never reach a null parent.
      if (it == byId.end() || (*it->second)["kind"].asString() != "group" || ++depth > kMaxBookmarkDepth)
        return "Bookmark groups cannot contain themselves or exceed 12 levels";
      parent = &(*it->second)["parent"];
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> notebookProblem(const Value& notebook) {
  if (!notebook.isObject()) return "Invalid notebook";
  // Lives for the whole call, so the pointers listOf returns for absent members stay valid.
  const json::Array empty;
  const json::Array* templates = listOf(notebook, "templates", empty);
  const json::Array* views = listOf(notebook, "views", empty);
  const json::Array* attachments = listOf(notebook, "attachments", empty);
  const json::Array* history = listOf(notebook, "history", empty);
  // Any present member that is not a list, or a list longer than its limit, gives the one generic
  // message. The bookmark count is checked later, in bookmarksProblem.
  if (!templates || !views || !attachments || !history || templates->size() > kMaxTemplates ||
      views->size() > kMaxViews || attachments->size() > kMaxAttachments)
    return kResources;
  if (auto p = templatesProblem(*templates)) return p;
  if (auto p = viewsProblem(*views)) return p;
  if (auto p = attachmentsProblem(*attachments)) return p;
  if (auto p = historyProblem(*history)) return p;
  // Bookmarks go last and may be absent altogether.
  return bookmarksProblem(notebook.find("bookmarks"));
}

}  // namespace folian::records
