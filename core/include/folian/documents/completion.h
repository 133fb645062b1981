// Completion of wiki links, mentions and tags while writing a note: the
// context found before the caret, and the candidates for it, scored and
// sorted over the vault's pages, people, organizations, projects and places.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folian/records/state.h"

namespace folian::documents {

enum class CompletionKind { link, mention, tag };

// What the text before the caret is in the middle of.
struct CompletionContext {
  CompletionKind kind;
  std::string query;   // the text after "[[", "@" or "#"
  std::size_t length;  // UTF-16 units from the context's start ("[[", "@" or "#") to the caret
};

// Reads at most the last 200 UTF-16 units of `before`.
std::optional<CompletionContext> completionContext(std::string_view before);

struct CompletionEntry {
  std::string label;
  std::string detail;  // the type label, "Note", or empty for a creation entry
  std::string icon;    // the record's kind, or "create"
  std::string insert;  // the text that replaces the context
  std::string id;      // the record offered; empty for a creation entry
  int score = 0;       // 0 for a creation entry
  // A creation entry for a person, project or place: the page to create first.
  std::string createType, createTitle;
};

inline constexpr std::size_t kCompletionShown = 7;

// The candidates for a context, best first, at most kCompletionShown.
std::vector<CompletionEntry> completionEntries(const records::VaultState& state,
                                               const CompletionContext& context);

// How a query meets a name, both folded: 3 when the name starts with it, 2
// when a word of it does (words split at blanks and hyphens), 1 when it
// contains it or the query is empty, else 0.
int completionScore(std::string_view foldedQuery, std::string_view foldedName);

// The text with its first letter in upper case.
std::string upperFirst(std::string_view text);

}  // namespace folian::documents
