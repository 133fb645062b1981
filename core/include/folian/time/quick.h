// The quick-entry line of a todo or note ("Call Alex #home fri 17:00 remind 1h")
// and the line that logs hours of work ("3h report 2. 3.").
//
// Offsets are UTF-16 code units of the whole text as typed. Nothing here fails:
// what a rule cannot read stays in the title.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "folian/json.h"
#include "folian/records/state.h"
#include "folian/time/when.h"

namespace folian::time {

// A person the parser may suggest linking: the folded forms are what a typed
// word is compared with.
struct QuickPerson {
  std::string id;
  std::string shortName;
  std::string handle;
  std::string foldedShortName;  // normalizeText(shortName)
  std::string foldedHandle;     // normalizeText(handle)
};
QuickPerson quickPerson(std::string id, std::string shortName, std::string handle);

// What a line may refer to, taken from the vault state.
struct QuickLookup {
  // Lower-cased handle → id of a person or organization.
  std::unordered_map<std::string, std::string> handles;
  // Lower-cased tag → id of a place or project.
  std::unordered_map<std::string, std::string> tags;
  // People that may be suggested: not archived and not the owner.
  std::vector<QuickPerson> people;
};

// The lookup over record objects (persons, organizations, places and
// projects; any other record is ignored). Records are taken in creation order
// (`created`, ties by id) and the earliest wins a clash of handles or tags.
QuickLookup quickLookupFromRecords(std::span<const json::Value> records);
// The lookup of a vault state's people, organizations, places and projects,
// computed once per state.
const QuickLookup& stateQuickLookup(const records::VaultState& state);

struct QuickChip {
  // context, unknown-tag, person, reminder, duration, deadline, repeat, time, day
  std::string kind;
  std::size_t start = 0;
  std::size_t end = 0;
  std::string raw;
  std::optional<std::string> value;
  std::optional<std::string> id;
};

struct QuickSuggestion {
  std::string id;
  std::string label;  // "Link @Alex?"
  std::string word;
  std::size_t start = 0;
  std::size_t end = 0;
  std::string insert;  // "@" + handle
};

struct QuickResult {
  std::string kind = "todo";  // or "note"
  std::string title;
  std::vector<std::string> people;
  std::vector<QuickChip> chips;  // sorted by start
  std::optional<std::string> context;
  std::optional<std::string> day;
  std::optional<std::string> time;
  std::optional<double> duration;
  std::optional<ReminderSpec> reminder;
  std::optional<std::string> deadline;
  std::optional<std::string> repeat;
  std::optional<QuickSuggestion> suggestion;
};

struct QuickOptions {
  std::string today;
  // The state's lookups; without them no tag, mention or suggestion resolves.
  const QuickLookup* lookup = nullptr;
};

QuickResult parseQuick(std::string_view text, const QuickOptions& options);
json::Value quickResultToJson(const QuickResult& result);
json::Value quickChipToJson(const QuickChip& chip);

// The text with [start, end) replaced by `insert`.
std::string acceptSuggestion(std::string_view text, const QuickSuggestion& suggestion);
// The text with [start, end) wrapped in straight double quotes, so that it reads
// as title on the next parse.
std::string unparse(std::string_view text, std::size_t start, std::size_t end);

struct HoursEntry {
  double hours = 0;
  std::string desc;
  std::string date;
  std::optional<std::string> dateTo;
};
// nullopt unless the line names a finite number of hours above 0.
std::optional<HoursEntry> parseHours(std::string_view text, std::string_view today);
json::Value hoursEntryToJson(const HoursEntry& entry);

}  // namespace folian::time
