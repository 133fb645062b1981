// What the document operations share: outcomes, cut titles, and filing a
// page or a folder somewhere else without renewing its modification stamp.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/ops.h"
#include "folian/documents/folders.h"

namespace folian::documents {

using engine::OpContext;
using engine::Outcome;
using engine::Toast;
using Out = Result<std::optional<Outcome>>;

inline Out nothing() { return std::optional<Outcome>(); }

inline Out toastOut(std::string text, std::optional<std::string> nav = std::nullopt) {
  Outcome o;
  o.toast = Toast{std::move(text), true, std::nullopt};
  o.nav = std::move(nav);
  return std::optional<Outcome>(std::move(o));
}

inline Out navOut(std::string nav) {
  Outcome o;
  o.nav = std::move(nav);
  return std::optional<Outcome>(std::move(o));
}

// Titles are cut to 32 characters in toasts and to 48 in log lines.
inline std::string inToast(std::string_view title) { return cutTitle(title, 32); }
inline std::string inLog(std::string_view title) { return cutTitle(title, 48); }

inline OpError codeError(ErrorCode code, std::string message, std::optional<std::string> field = std::nullopt) {
  return OpError{code, std::move(message), std::move(field), std::nullopt};
}

// The identifiers of an `ids` argument given as one text or a list.
std::vector<std::string> idList(const json::Value& ids);

// Files a page (typed page or note) in `folder`, leaving `updated` alone.
std::optional<OpError> fileIn(OpContext& ctx, const Record& page, const std::string& folder);
// Moves a folder under `parent` ("" for the top) with a `dir` unique there,
// leaving `updated` alone.
std::optional<OpError> reparent(OpContext& ctx, const Record& folder, const std::string& parent);

// A page's display title for messages: a note's own title, else the title,
// else what the record is called.
std::string displayTitle(const Record& record);

}  // namespace folian::documents
