// Feeds arbitrary text to the day, month, time, quick-entry and hours readers
// and checks what they promise: a value of the right form or nothing, and
// quick-entry chips that lie inside the text, in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "folian/json.h"
#include "folian/time/dateparse.h"
#include "folian/time/dates.h"
#include "folian/time/quick.h"
#include "folian/unicode.h"

namespace {

using folian::json::Value;
namespace time = folian::time;

const time::QuickLookup& lookup() {
  static const time::QuickLookup table = [] {
    std::vector<Value> records = {
        Value::object({{"id", "place:home"}, {"type", "place"}, {"tag", "home"}}),
        Value::object({{"id", "person:alex"},
                       {"type", "person"},
                       {"title", "Alex Novak"},
                       {"handle", "alex"}}),
        Value::object(
            {{"id", "person:ziga"}, {"type", "person"}, {"title", "Žiga"}, {"handle", "ziga"}}),
    };
    return time::quickLookupFromRecords(records);
  }();
  return table;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks today among a year end, a leap day, a Sunday and the last day there is.
  static const char* kTodays[] = {"2026-12-31", "2028-02-29", "2026-03-08", "9999-12-31"};
  std::string today = kTodays[size > 0 ? data[0] % 4 : 0];
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (size > 0) text.remove_prefix(1);

  if (auto day = time::parseDay(text, today)) check(time::isDay(*day));
  if (auto day = time::parseDay(text, today, {std::string("2026-01-03")})) check(time::isDay(*day));
  if (auto month = time::parseMonth(text, today))
    check(month->size() == 7 && time::isDay(*month + "-01"));
  if (auto t = time::parseTime(text)) check(time::isTimeOfDay(*t));

  std::size_t length = folian::unicode::utf16Length(text);
  for (const time::QuickLookup* table :
       {&lookup(), static_cast<const time::QuickLookup*>(nullptr)}) {
    time::QuickResult r = time::parseQuick(text, {today, table});
    std::size_t previous = 0;
    for (const time::QuickChip& chip : r.chips) {
      check(chip.start < chip.end && chip.end <= length && chip.start >= previous);
      previous = chip.start;
    }
    if (r.day) check(time::isDay(*r.day));
    if (r.deadline) check(time::isDay(*r.deadline));
    if (r.time) check(time::isTimeOfDay(*r.time));
    if (r.suggestion) {
      check(r.suggestion->end <= length);
      time::parseQuick(time::acceptSuggestion(text, *r.suggestion), {today, table});
    }
    folian::json::write(time::quickResultToJson(r));
  }

  if (auto entry = time::parseHours(text, today)) {
    check(entry->hours > 0 && time::isDay(entry->date) && !entry->desc.empty());
    folian::json::write(time::hoursEntryToJson(*entry));
  }
  return 0;
}
