// The checks of the vault's notebook: templates, saved views, attachments,
// note history and bookmarks, beside the records.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "folian/json.h"

namespace folian::records {

inline constexpr std::size_t kMaxAttachments = 1000;
inline constexpr std::size_t kMaxAttachmentBytes = 8 * 1024 * 1024;
inline constexpr std::size_t kMaxAttachmentTotal = 32 * 1024 * 1024;
inline constexpr std::size_t kMaxRevisions = 400;
inline constexpr std::size_t kMaxHistoryBytes = 4 * 1024 * 1024;  // UTF-8 bytes of the earlier texts
inline constexpr std::size_t kMaxTemplates = 100;
inline constexpr std::size_t kMaxViews = 100;
inline constexpr std::size_t kMaxBookmarks = 500;
inline constexpr std::size_t kMaxBookmarkDepth = 12;  // groups above any bookmark

// The message that refuses the notebook, or nullopt when it passes. A list
// that is absent counts as empty; fields the checks do not name are allowed,
// except on bookmarks, which carry only their own fields.
std::optional<std::string> notebookProblem(const json::Value& notebook);

}  // namespace folian::records
