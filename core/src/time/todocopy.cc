// The wording of messages about todos: toasts and log lines.
#include <cmath>

#include "folian/records/lookup.h"
#include "folian/records/names.h"
#include "folian/records/ids.h"
#include "folian/time/dates.h"
#include "folian/time/todos.h"
#include "folian/unicode.h"

namespace folian::time {
namespace {

// The first `units` UTF-16 units of a text, never splitting a pair.
std::string prefixUnits(std::string_view text, std::size_t units) {
  // Appends the UTF-8 bytes of whole code points until the next one would push the UTF-16 count
  // past units.
  std::string out;
  std::size_t used = 0, pos = 0;
  while (pos < text.size()) {
    std::size_t start = pos;
    char32_t c = unicode::nextCodePoint(text, pos);
    if (used + unicode::utf16Units(c) > units) break;
    used += unicode::utf16Units(c);
    out.append(text.substr(start, pos - start));
  }
  return out;
}

// Pads 0 to 9 with a leading zero. Used for the minutes part in durationText.
std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Characters 11 to 15 of a stamp, its HH:MM part.
std::string hhmm(std::string_view stamp) { return std::string(stamp.substr(11, 5)); }

}  // namespace

std::string truncate(std::string_view text, std::size_t n) {
  if (unicode::utf16Length(text) <= n) return std::string(text);
  // One unit is left for the ellipsis, so the result is at most n units long. An n of 0 keeps
  // nothing before the ellipsis.
  std::string kept = prefixUnits(text, n == 0 ? 0 : n - 1);
  std::string_view trimmed = kept;
  while (!trimmed.empty()) {
    std::size_t pos = trimmed.size() - 1;
    while (pos > 0 && (static_cast<unsigned char>(trimmed[pos]) & 0xC0) == 0x80) --pos;
    std::size_t at = pos;
    if (!unicode::isWhiteSpace(unicode::nextCodePoint(trimmed, at))) break;
    trimmed = trimmed.substr(0, pos);
  }
  return std::string(trimmed) + "…";
}

std::string logText(std::string_view text) {
  // Log lines allow 48 units: longer text keeps 47 units and adds the ellipsis.
  if (unicode::utf16Length(text) <= 48) return std::string(text);
  return prefixUnits(text, 47) + "…";
}

std::string dayWord(std::string_view day, std::string_view today) {
  if (day == today) return "today";
  // After today and tomorrow, the weekday form is tried, and the raw day is used when that yields
  // nothing.
  if (addDays(today, 1) == std::string(day)) return "tomorrow";
  return weekdayDate(day, today).value_or(std::string(day));
}

std::string whenPhrase(const std::optional<std::string>& day, const std::optional<std::string>& time,
                       std::string_view today, std::optional<double> rangeDuration) {
  if (!day) return "no date";
  std::string out = dayWord(*day, today);
  if (time) {
    out += " " + *time;
    if (rangeDuration) {
      // The end wraps past midnight: 23:30 with 90 minutes gives 1500 mod 1440 = 60, shown through
      // timeOf. The guard lifts a negative remainder back into the day.
      double end = std::fmod(minutesOf(*time) + *rangeDuration, 1440);
      out += "–" + timeOf(end < 0 ? end + 1440 : end);
    }
  }
  return out;
}

std::string reminderPhrase(std::string_view moment, const std::optional<std::string>& day, std::string_view today) {
  if (day && moment.substr(0, 10) == *day) return "reminder " + hhmm(moment);
  return "reminder " + weekdayDate(moment.substr(0, 10), today).value_or(std::string(moment.substr(0, 10))) + " " +
         hhmm(moment);
}

std::string addedMessage(const TodoView& view, const records::VaultState& state, std::string_view today,
                         bool range) {
  std::string out = "Added " + truncate(view.text);
  const records::Record* context = nullptr;
  if (view.context) {
    const std::string type = records::typeOfId(*view.context);
    // Only project and place contexts that exist in the state are named.
    if (type == "project" || type == "place") context = state.getRecord(*view.context);
  }
  if (context) out += " · " + records::shortName(*context);
  if (view.day || !context)
    out += " · " + whenPhrase(view.day, view.time, today, range ? view.duration : std::nullopt);
  // A deadline equal to the day is not repeated.
  if (view.deadline && view.deadline != view.day) out += " · due " + dayWord(*view.deadline, today);
  if (auto at = todoReminderAt(view)) out += " · " + reminderPhrase(*at, view.day, today);
  return out;
}

std::string plannedMessage(const TodoView& view, std::string_view today, bool range, std::string_view suffix) {
  return "Planned " + truncate(view.text) + " · " +
         whenPhrase(view.day, view.time, today, range ? view.duration : std::nullopt) + std::string(suffix);
}

std::string statusMessage(const TodoView& view, std::string_view from, std::string_view to) {
  if (to == "done") return "Done · " + truncate(view.text);
  if (from == "done") return "Reopened " + truncate(view.text) + " · " + std::string(statusLabel(to));
  return "Moved " + truncate(view.text) + " to " + std::string(statusLabel(to));
}

bool doneWithin(const TodoView& view, std::string_view today, int n) {
  if (!view.done) return false;
  // The window is the n days ending today: n of 7 on the 10th starts on the 4th. The done date and
  // the first day are compared as text.
  auto first = addDays(today, -(n - 1));
  return first && view.done->substr(0, 10) >= *first;
}

std::string durationText(double minutes) {
  // Minutes are rounded first: 125 gives 2 h 05, 60 gives 1 h, and 59.6 rounds to 60 and also
  // gives 1 h.
  int m = static_cast<int>(std::lround(minutes));
  if (m < 60) return std::to_string(m) + " min";
  std::string out = std::to_string(m / 60) + " h";
  if (m % 60) out += " " + twoDigits(m % 60);
  return out;
}

}  // namespace folian::time
