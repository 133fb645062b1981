// Notes: their titles and slugs, the leading heading that repeats a title,
// the titles of daily and meeting notes, and what a delete would affect.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "folian/json.h"
#include "folian/records/state.h"

namespace folian::documents {

// Whether a body's first non-blank line is "# " followed by text that folds
// equal to `title` (or, for a daily note, to the long date of `day`).
bool startsWithTitle(std::string_view body, std::string_view title, std::string_view day = {});

// The body with a leading "# <old title>" heading rewritten to "# <new
// title>", keeping everything before the "#"; nullopt when the body does
// not start with the old title.
std::optional<std::string> retitleHeading(std::string_view body, std::string_view oldTitle,
                                          std::string_view newTitle);

// Whether the body holds anything besides its title heading and blanks.
bool hasTextBesidesTitle(std::string_view body, std::string_view title, std::string_view day = {});

// "Mon 3 Feb" for 2025-02-03, with " 2025" appended when a page already
// carries that title.
std::string dailyNoteTitle(const records::VaultState& state, std::string_view day);
// "<event title> · 3. 2." for an event starting on 3 February, with the
// year appended when a page already carries that title.
std::string meetingNoteTitle(const records::VaultState& state, std::string_view eventTitle,
                             std::string_view start);

// What links to a record, for the delete confirmation: the distinct records
// pointing at it through the relation table, by kind (`invoices`, `stays`,
// `todos`, `bills`, `projects`, `people`); `notes`, the number of notes in
// the folder bound to it; `total`, the length of the six lists; `pages`, the
// pages that mention or link to it and are not counted above, each as
// {id, title}; `text`, for a note that is also a todo or event, whether its
// text holds anything besides its title heading.
json::Value impactOf(const records::VaultState& state, std::string_view id);

}  // namespace folian::documents
