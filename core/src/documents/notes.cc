/*
 * Works on note bodies and titles: it finds a body's leading "# " heading, matches it against a
 * note's title or its day's long date, rewrites it on rename, and tells whether a body holds
 * anything else. It names new daily and meeting notes, adding the year when the plain title is
 * already some record's page title. impactOf gathers what relates to a record: inbound links
 * sorted into typed lists, pages that link to it or mention it in their text, notes in its bound
 * folder, and whether its body has text besides its title.
 */
#include "folian/documents/notes.h"

#include <algorithm>
#include <unordered_set>

#include "folian/documents/folders.h"
#include "folian/records/indexes.h"
#include "folian/records/lookup.h"
#include "folian/records/model.h"
#include "folian/records/refs.h"
#include "folian/records/text.h"
#include "folian/time/dates.h"

namespace folian::documents {
namespace {

using json::Value;
using records::Record;

// Only spaces, tabs, CR, form feed and vertical tab count; newlines never reach here because lines
// are split on them.
bool blankLine(std::string_view line) {
  for (char c : line)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\f' && c != '\v') return false;
  return true;
}

// The first non-blank line: where its "#" stands and where the line ends.
struct Heading {
  // hash is the '#''s offset in the whole body and end the offset where the heading's text stops,
  // before any trailing CR, so body.substr(end) keeps "\r\n" or "\n".
  std::size_t hash = 0;
  std::size_t end = 0;
  std::string text;  // after "# ", without a trailing carriage return
};

// The first non-blank line decides: after optional spaces and tabs it must start with "# ", so
// "##" or "#x" give no heading, and an empty or all-blank body gives none.
std::optional<Heading> leadingHeading(std::string_view body) {
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t nl = body.find('\n', start);
    std::size_t end = nl == std::string_view::npos ? body.size() : nl;
    std::string_view line = body.substr(start, end - start);
    if (!blankLine(line)) {
      std::size_t i = 0;
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      if (line.substr(i, 2) != "# ") return std::nullopt;
      std::size_t stop = end;
      if (stop > start && body[stop - 1] == '\r') --stop;
      // Example: for "  # Plan\r\nx", i is 2, the newline sits at 9 and stop drops to 8, giving
      // hash 2, end 8 and text "Plan".
      return Heading{start + i, stop, std::string(body.substr(start + i + 2, stop - start - i - 2))};
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return std::nullopt;
}

// Both sides pass through normalizeText, so case and spacing differences still match; an empty
// title never matches, and a day matches when the heading equals its long date form.
bool headingMatches(const Heading& h, std::string_view title, std::string_view day) {
  std::string folded = records::normalizeText(h.text);
  if (!title.empty() && folded == records::normalizeText(title)) return true;
  if (day.empty()) return false;
  auto date = time::longDate(day);
  return date && folded == records::normalizeText(*date);
}

// Compares the folded title with every record's folded page title; once a match is found the flag
// skips further folding, though forEachRecord still visits every record.
bool titleTaken(const records::VaultState& state, const std::string& title) {
  std::string folded = records::normalizeText(title);
  bool taken = false;
  state.forEachRecord([&](const Record& r) {
    if (!taken && records::normalizeText(pageTitle(r)) == folded) taken = true;
  });
  return taken;
}

// Strips leading zeros but keeps the last digit: "08" gives "8" and "00" gives "0".
std::string numberText(std::string_view digits) {
  std::size_t i = 0;
  while (i + 1 < digits.size() && digits[i] == '0') ++i;
  return std::string(digits.substr(i));
}

}  // namespace

bool startsWithTitle(std::string_view body, std::string_view title, std::string_view day) {
  auto h = leadingHeading(body);
  return h && headingMatches(*h, title, day);
}

// Rewrites only when the heading matches the old title (no day is considered), keeping everything
// before the '#' and everything from the line's end on; "\n# Old\r\nrest" renamed to "New" gives
// "\n# New\r\nrest".
std::optional<std::string> retitleHeading(std::string_view body, std::string_view oldTitle, std::string_view newTitle) {
  auto h = leadingHeading(body);
  if (!h || !headingMatches(*h, oldTitle, {})) return std::nullopt;
  return std::string(body.substr(0, h->hash)) + "# " + std::string(newTitle) + std::string(body.substr(h->end));
}

// A matching heading is skipped and only the rest is checked; otherwise the whole body counts,
// heading included, so "# Plan\n\n" with title "Plan" gives false.
bool hasTextBesidesTitle(std::string_view body, std::string_view title, std::string_view day) {
  std::string_view rest = body;
  if (auto h = leadingHeading(body); h && headingMatches(*h, title, day)) rest = body.substr(h->end);
  for (char c : rest)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v') return true;
  return false;
}

// The label falls back to the day text itself; when taken, the day's first four characters, the
// year of a YYYY-MM-DD day, are appended.
std::string dailyNoteTitle(const records::VaultState& state, std::string_view day) {
  std::string title = time::dayMonthLabel(day).value_or(std::string(day));
  if (titleTaken(state, title)) title += " " + std::string(day.substr(0, 4));
  return title;
}

// start is read as YYYY-MM-DD: characters 8–9 give the day and 5–6 the month, so a start with
// month 07 and day 04 turns "Review" into "Review · 4. 7."; a shorter start leaves the event title
// alone.
std::string meetingNoteTitle(const records::VaultState& state, std::string_view eventTitle, std::string_view start) {
  std::string title(eventTitle);
  if (start.size() >= 10)
    title += " · " + numberText(start.substr(8, 2)) + ". " + numberText(start.substr(5, 2)) + ".";
  if (titleTaken(state, title) && start.size() >= 4) title += " " + std::string(start.substr(0, 4));
  return title;
}

Value impactOf(const records::VaultState& state, std::string_view id) {
  std::unordered_set<std::string> seen;
  json::Array invoices, stays, todos, bills, projects, people;
  const auto& index = records::inboundIndex(state);
  auto it = index.find(std::string(id));
  std::vector<std::string> linking;
  if (it != index.end()) {
    for (const records::Inbound& in : it->second) {
      // Self-links and repeat sources are skipped, so each linking record lands in one list once.
      if (in.from == id || !seen.insert(in.from).second) continue;
      const Record* r = state.getRecord(in.from);
      if (!r) continue;
      const std::string type = (*r)["type"].asString();
      if (type == "invoice") invoices.push_back(in.from);
      else if (type == "stay") stays.push_back(in.from);
      else if (type == "item" && records::hasFacet(*r, "task")) todos.push_back(in.from);
      else if (type == "bill") bills.push_back(in.from);
      else if (type == "project") projects.push_back(in.from);
      else if (type == "person") people.push_back(in.from);
      else linking.push_back(in.from);
    }
  }
  // Tells whether rid already sits in one of the six typed lists, by a plain scan of each.
  auto counted = [&](const std::string& rid) {
    for (const json::Array* list : {&invoices, &stays, &todos, &bills, &projects, &people})
      for (const Value& v : *list)
        if (v.asString() == rid) return true;
    return false;
  };
  // Pages whose text refers to the record, and pages linking to it that no
  // list above holds, in storage order.
  std::unordered_set<std::string> pageIds;
  state.forEachRecord([&](const Record& r) {
    const std::string& rid = r["id"].asString();
    // Pages are page-like records other than the target and not already in a typed list.
    if (rid == id || !records::isPageLike(r) || counted(rid)) return;
    bool links = std::find(linking.begin(), linking.end(), rid) != linking.end();
    if (!links) {
      // Only a page not linking through the index has its body scanned for references that resolve
      // to id.
      if (const std::string* text = state.body(rid))
        for (const records::Ref& ref : records::scanRefs(*text))
          if (auto target = records::resolveRef(state, ref.key); target && *target == id) {
            links = true;
            break;
          }
    }
    if (links) pageIds.insert(rid);
  });
  // A second pass in storage order, since pageIds is an unordered set and would not keep that
  // order.
  json::Array pages;
  state.forEachRecord([&](const Record& r) {
    if (pageIds.count(r["id"].asString()))
      pages.push_back(Value::object({{"id", r["id"]}, {"title", pageTitle(r)}}));
  });

  // Counts children of the folder bound to the record that have a body facet or are of type note;
  // with no bound folder it stays 0.
  double notes = 0;
  if (const Record* bound = boundFolderOf(state, id))
    for (const Record& child : records::childrenOf(state, (*bound)["id"].asString()))
      if (records::hasFacet(child, "body") || child["type"].asString() == "note") ++notes;

  // Checked only for records with a body and a task or time facet, using the body's date so a
  // daily note's long-date heading also counts as its title.
  bool text = false;
  if (const Record* r = state.getRecord(id);
      r && records::hasFacet(*r, "body") && (records::hasFacet(*r, "task") || records::hasFacet(*r, "time")))
    if (const std::string* body = state.body(id))
      text = hasTextBesidesTitle(*body, pageTitle(*r), (*r)["body"]["date"].asString());

  // total sums the six typed lists only; pages, notes and text are reported apart from it.
  double total = static_cast<double>(invoices.size() + stays.size() + todos.size() + bills.size() +
                                     projects.size() + people.size());
  return Value::object({{"invoices", Value(std::move(invoices))},
                        {"stays", Value(std::move(stays))},
                        {"todos", Value(std::move(todos))},
                        {"bills", Value(std::move(bills))},
                        {"projects", Value(std::move(projects))},
                        {"people", Value(std::move(people))},
                        {"notes", notes},
                        {"total", total},
                        {"pages", Value(std::move(pages))},
                        {"text", text}});
}

}  // namespace folian::documents
