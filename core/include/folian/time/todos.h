// Todos: the flat view of an item that carries a task, its statuses, its
// context, its order key, and the wording of the messages about it.
//
// A todo is not a record type of its own: it is an item with a `task` facet,
// which may also carry a time, a note, links and reminders. Pages and
// messages read todos only through `TodoView`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folian/json.h"
#include "folian/records/state.h"
#include "folian/result.h"
#include "folian/time/when.h"

namespace folian::time {

struct TodoView {
  records::Record record;  // the item the view was read from (null for a draft)
  std::string id;
  std::string text;
  std::optional<std::string> done;
  std::string status;  // as stored; statusOf() gives the effective one
  std::optional<std::string> rank;
  std::optional<std::string> deadline;
  std::optional<std::string> repeat;
  std::optional<std::string> project;
  std::optional<std::string> context;  // the place, else the project
  std::vector<std::string> people;
  std::optional<std::string> about;
  std::optional<std::string> day;   // of the time's start, else the task's day
  std::optional<std::string> time;  // HH:MM of a start that holds a time
  std::optional<double> duration;
  std::optional<ReminderSpec> reminder;  // of the first reminder entry
  std::optional<std::string> fired;
  std::optional<std::string> snoozed;
  std::optional<bool> accept;
};

// The view of an item with a task facet. The caller checks the facet.
TodoView toView(const records::Record& item);
// The flat value pages use: the record's common fields, `type` "todo",
// `slug` the id without its prefix, `title` null, and the todo's fields.
// Given the state, also `contextColor`: the colour of the context's dot
// (colourOf of the project or place), absent when the context names no record.
json::Value todoViewToJson(const TodoView& view, const records::VaultState* state = nullptr);
// The views of every item with a task facet, in storage order, once per state.
const std::vector<TodoView>& allTodoViews(const records::VaultState& state);
// nullopt when the id names no item with a task facet.
std::optional<TodoView> todoById(const records::VaultState& state, std::string_view id);

// Statuses in their order, with their labels.
inline constexpr std::string_view kStatuses[] = {"todo", "doing", "waiting", "done"};
bool isStatus(std::string_view status);
std::string_view statusLabel(std::string_view status);  // "To do", "Doing", "Waiting", "Done"
// "done" when done is set, else a stored "doing" or "waiting", else "todo".
std::string statusOf(const TodoView& view);

// Context: a project or a place, read from the identifier's prefix.
std::optional<std::string> projectOf(const TodoView& view);
std::optional<std::string> placeOf(const TodoView& view);
// Whether the project must follow a new context, and to what (nullopt inside
// means the project is cleared). Outer nullopt: no change.
std::optional<std::optional<std::string>> projectPatch(const TodoView& view,
                                                       const std::optional<std::string>& context);
// A project's or place's own colour, else one of the palette chosen by a
// hash of its identifier.
std::string colourOf(const json::Value& record);

// Order keys: an integer part whose length the head letter gives, then a
// fraction, over the digits 0-9, A-Z, a-z.
bool isRank(std::string_view key);
// "a0", the id's suffix as 26 digits, "V": todos without a key keep their
// creation order.
std::string defaultRank(std::string_view id);
std::string rankOf(const TodoView& view);
// By rankOf as plain strings, then by id.
bool compareRank(const TodoView& a, const TodoView& b);
// A key strictly between a and b (either may be missing); when a is not
// smaller than b, the key after a. Fails with "rank underflow", "rank
// overflow", "invalid rank head <c>" or "invalid rank <key>".
Result<std::string> rankBetween(const std::optional<std::string>& a, const std::optional<std::string>& b);
Result<std::vector<std::string>> ranksBetween(const std::optional<std::string>& a,
                                              const std::optional<std::string>& b, int n);
// A key before every todo's key, once per state.
const Result<std::string>& topRank(const records::VaultState& state);

// The next day of a repeating todo: daily +1 day, weekly +7, monthly and
// yearly by whole months clamped to the month's end; anything else +1 day.
std::optional<std::string> nextRepeatDay(std::string_view day, std::string_view repeat);
bool isRepeat(std::string_view repeat);

// The moment of a todo's own reminder: a fixed one as it is (full Stamp); a
// relative one from the todo's day at its time, or 09:00, plus the offset;
// nullopt without a day.
std::optional<std::string> todoReminderAt(const TodoView& view);
// A day at a time plus minutes, in whole minutes ("YYYY-MM-DDTHH:MM:00").
std::optional<std::string> dayTimePlus(std::string_view day, std::string_view time, double offset);

// Message wording.
// The text when it has at most n characters, else n − 1 characters with
// trailing white space removed and "…".
std::string truncate(std::string_view text, std::size_t n = 32);
// A todo's text in log lines: 47 characters and "…" when longer than 48.
std::string logText(std::string_view text);
// "today", "tomorrow", else "Thu 5. 3." (ref today).
std::string dayWord(std::string_view day, std::string_view today);
// "no date"; else dayWord, the time, and in the range form "–" and the end.
std::string whenPhrase(const std::optional<std::string>& day, const std::optional<std::string>& time,
                       std::string_view today, std::optional<double> rangeDuration = std::nullopt);
// "reminder 08:00", or "reminder Thu 5. 3. 08:00" on another day.
std::string reminderPhrase(std::string_view moment, const std::optional<std::string>& day, std::string_view today);
// "Added …" with the context, when, deadline and reminder parts.
std::string addedMessage(const TodoView& view, const records::VaultState& state, std::string_view today,
                         bool range);
std::string plannedMessage(const TodoView& view, std::string_view today, bool range, std::string_view suffix);
std::string statusMessage(const TodoView& view, std::string_view from, std::string_view to);
// Done within the last n days, today included.
bool doneWithin(const TodoView& view, std::string_view today, int n);
// "45 min", "1 h", "1 h 05".
std::string durationText(double minutes);

}  // namespace folian::time
