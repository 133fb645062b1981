/*
 * Loads, converts, checks and writes the vault document. loadDocument takes a version 2 document
 * as is, or checks a version 1 document and converts it: its items become item records placed over
 * a full set of seeded folders. It then runs checkDocument once, which both validates and gathers
 * each record with its identifier and the positions of the notes folders; normalizeRoot adjusts
 * those folders before the records and bodies go into a VaultState. Every other top-level member
 * is kept as the rest, with recs and bodies left as null members. writeDocument reverses this:
 * DocumentText walks the state's stored record and body texts, sizes the output and writes the
 * rest's members in their order, with recs and bodies filled in from the state.
 */
#include "folian/records/document.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "folian/records/ids.h"
#include "folian/records/model.h"
#include "folian/records/text.h"
#include "folian/time/dates.h"
#include "folian/unicode.h"
#include "records/notebook.h"
#include "records/record_rules.h"
#include "records/schema.h"

namespace folian::records {
namespace {

using json::Members;
using json::Value;

// The created and updated stamp given to every seeded record.
constexpr const char* kSeedStamp = "2026-10-19T00:00:00";

// The day number of the last Sunday of a month.
std::int64_t lastSunday(std::int64_t year, std::int64_t month) {
  // October asks for the first of November minus one day; for December the month 13 passed here
  // must carry into the next year.
  std::int64_t last = time::daysFromCivil(year, month + 1, 1) - 1;  // month 13 carries over
  // The result is 0 for a Sunday, for example day 3 gives (3+7+4)%7 = 0; the +7 keeps negative day
  // numbers, whose remainder is negative in C++, in range.
  std::int64_t weekday = ((last % 7) + 7 + 4) % 7;                  // 1970-01-01 was a Thursday
  return last - weekday;
}

// formatStamp takes milliseconds; a value it cannot format gives an empty text.
std::string formatStampOf(std::int64_t seconds) { return time::formatStamp(seconds * 1000).value_or(""); }

// Reads "YYYY-MM-DD", "YYYY-MM-DDTHH:MM[:SS[.fff]]" and an optional "Z" or
// "±HH:MM". Returns the wall time's seconds since the epoch and, when a
// zone was given, its offset in seconds.
struct ParsedMoment {
  // The time as written, with no offset applied.
  std::int64_t wallSeconds;
  // Absent when no zone was written; 0 for Z and for a bare date.
  std::optional<std::int64_t> offset;
};

// Fields are read at fixed positions: the day in 0 to 9, HH at 11, MM at 14, optional SS at 17,
// then a fraction, then a zone that must end the text. Example: a day followed by
// T10:30:15.250+02:00 puts the day's seconds plus 10*3600+30*60+15 in wallSeconds, skips the
// fraction and sets the offset to 7200.
std::optional<ParsedMoment> parseMoment(std::string_view s) {
  auto digitsAt = [&](std::size_t from, std::size_t n) {
    if (from + n > s.size()) return false;
    for (std::size_t i = from; i < from + n; ++i)
      if (s[i] < '0' || s[i] > '9') return false;
    return true;
  };
  auto num = [&](std::size_t from, std::size_t n) {
    std::int64_t v = 0;
    for (std::size_t i = from; i < from + n; ++i) v = v * 10 + (s[i] - '0');
    return v;
  };
  if (s.size() < 10 || !schema::isDay(s.substr(0, 10))) return std::nullopt;
  std::int64_t days = time::daysFromCivil(num(0, 4), num(5, 2), num(8, 2));
  if (s.size() == 10) return ParsedMoment{days * 86400, 0};  // a bare date means UTC midnight
  if (s[10] != 'T' && s[10] != ' ') return std::nullopt;
  // digitsAt checks its own bounds, so s[13] is read only after the text has been shown to reach
  // position 15.
  if (!digitsAt(11, 2) || s.size() < 16 || s[13] != ':' || !digitsAt(14, 2)) return std::nullopt;
  std::int64_t h = num(11, 2), mi = num(14, 2), sec = 0;
  if (h > 23 || mi > 59) return std::nullopt;
  std::size_t i = 16;
  if (i < s.size() && s[i] == ':') {
    if (!digitsAt(i + 1, 2)) return std::nullopt;
    sec = num(i + 1, 2);
    // A seconds value of 60 is rejected.
    if (sec > 59) return std::nullopt;
    i += 3;
    if (i < s.size() && s[i] == '.') {
      ++i;
      std::size_t start = i;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
      // The fraction needs at least one digit and is dropped, not rounded.
      if (i == start) return std::nullopt;
    }
  }
  ParsedMoment out{days * 86400 + h * 3600 + mi * 60 + sec, std::nullopt};
  if (i == s.size()) return out;
  if (s[i] == 'Z' && i + 1 == s.size()) {
    out.offset = 0;
    return out;
  }
  if ((s[i] == '+' || s[i] == '-') && i + 6 == s.size() && digitsAt(i + 1, 2) && s[i + 3] == ':' &&
      digitsAt(i + 4, 2)) {
    // A minus sign stores the offset as negative: -01:30 gives -5400.
    std::int64_t off = num(i + 1, 2) * 3600 + num(i + 4, 2) * 60;
    out.offset = s[i] == '-' ? -off : off;
    return out;
  }
  return std::nullopt;
}

// The common fields come first in this fixed order, then the extra fields in the order given;
// archived starts as null and aliases as empty.
Value seededRecord(std::string id, std::string type, std::string slug, Value title, Members extra) {
  Members m{{"id", std::move(id)},
            {"type", std::move(type)},
            {"slug", std::move(slug)},
            {"title", std::move(title)},
            {"aliases", json::Array{}},
            {"archived", nullptr},
            {"created", kSeedStamp},
            {"createdBy", "manual"},
            {"updated", kSeedStamp},
            {"updatedBy", "manual"}};
  for (auto& f : extra) m.push_back(std::move(f));
  return Value(std::move(m));
}

// parent is the slug of another seeded folder, or null for a top-level one; role may be null.
struct SeedFolder {
  const char* slug;
  const char* title;
  const char* tree;
  const char* parent;
  const char* dir;
  const char* role;
  bool locked;
};

constexpr SeedFolder kSeedFolders[] = {
    {"notes-daily", "Daily", "notes", nullptr, "daily", "daily", true},
    {"notes-inbox", "Inbox", "notes", nullptr, "inbox", "inbox", true},
    {"notes-meetings", "Meetings", "notes", nullptr, "meetings", "meetings", false},
    {"notes-ideas", "Ideas", "notes", nullptr, "ideas", nullptr, false},
    {"notes-business", "Business", "notes", nullptr, "business", nullptr, false},
    {"notes-places", "Places", "notes", nullptr, "places", "places", true},
    {"notes-projects", "Projects", "notes", nullptr, "projects", "projects", true},
    {"notes-corrections", "Corrections", "notes", nullptr, "Corrections", "corrections", true},
    {"wiki-business", "Business", "wiki", nullptr, "business", nullptr, false},
    {"wiki-places", "Places", "wiki", nullptr, "places", "wiki-places", true},
    {"wiki-people", "People", "wiki", nullptr, "people", "people", true},
    {"wiki-people-organizations", "Organizations", "wiki", "wiki-people", "organizations", "orgs", true},
    {"wiki-projects", "Projects", "wiki", nullptr, "projects", "wiki-projects", true},
    {"wiki-topics", "Topics", "wiki", nullptr, "topics", "topics", false},
};

// Without allNotesFolders, the inbox is the only notes folder seeded. Every wiki folder is seeded
// in both cases, followed by person:me and settings:main, whose title is null.
std::vector<Record> seedRecords(bool allNotesFolders) {
  std::vector<Record> out;
  for (const SeedFolder& f : kSeedFolders) {
    if (!allNotesFolders && std::string_view(f.tree) == "notes" && std::string_view(f.slug) != "notes-inbox")
      continue;
    Members extra{{"tree", f.tree},
                  {"parent", f.parent ? Value(std::string("folder:") + f.parent) : Value()},
                  {"dir", f.dir}};
    // When a folder has no role, role is left out entirely rather than written as null.
    if (f.role) extra.emplace_back("role", f.role);
    extra.emplace_back("locked", f.locked);
    out.push_back(seededRecord(std::string("folder:") + f.slug, "folder", f.slug, f.title, std::move(extra)));
  }
  out.push_back(seededRecord("person:me", "person", "me", "Me",
                             {{"folder", "folder:wiki-people"},
                              {"handle", "me"},
                              {"tags", json::Array{}},
                              {"isYou", true}}));
  Value business = Value::object({{"name", ""}, {"owner", ""}, {"address", ""}, {"email", ""},
                                  {"phone", ""}, {"iban", ""}, {"bic", ""}, {"taxNo", ""}, {"regNo", ""}});
  out.push_back(seededRecord(
      "settings:main", "settings", "main", Value(),
      {{"business", business},
       {"vatNote", ""},
       {"paymentTerms", 7},
       {"ddv", Value::object({{"threshold", 6000000}, {"countRent", true}})},
       {"touristTaxPayment",
        Value::object({{"recipient", ""}, {"iban", ""}, {"reference", ""}, {"purpose", "OTHR"}})},
       {"templates", json::Array{}},
       {"categories",
        Value::array({"Design & consulting", "Cleaning", "Rent", "Short-term stay", "Other"})},
       {"reminders", Value::object({{"lockScreenSafe", true}})}}));
  return out;
}

// Builds the version 2 shape that checkDocument looks for: recs, bodies and activity as arrays,
// meta and prefs as objects.
Value documentOf(std::vector<Record> recs, json::Array bodies, Value activity, Value meta, Value prefs) {
  return Value::object({{"version", 2},
                        {"recs", Value(json::Array(recs.begin(), recs.end()))},
                        {"bodies", Value(std::move(bodies))},
                        {"activity", std::move(activity)},
                        {"meta", std::move(meta)},
                        {"prefs", std::move(prefs)}});
}

Value newMeta() {
  // schemaVersion 4 is the only value checkDocument accepts.
  return Value::object(
      {{"schemaVersion", 4}, {"seedVersion", 0}, {"rev", 0}, {"origin", "baseline"}, {"writes", 0}});
}

// True for an array of at most max items, each of them a string.
bool isStringList(const Value& v, std::size_t max) {
  if (!v.isArray() || v.size() > max) return false;
  for (const Value& i : v.items())
    if (!i.isString()) return false;
  return true;
}

// Drops a recent that is not a string list of at most 100 items, and a usage that is not an object
// of finite numbers. Invalid entries are removed, not repaired. Every other key is kept in its
// order.
Value cleanPrefs(const Value& prefs) {
  Members out;
  for (const auto& [key, value] : prefs.members()) {
    if (key == "recent" && !isStringList(value, 100)) continue;
    if (key == "usage") {
      bool ok = value.isObject();
      for (const auto& [name, n] : value.members())
        ok = ok && n.isNumber() && std::isfinite(n.asNumber());
      if (!ok) continue;
    }
    out.emplace_back(key, value);
  }
  return Value(std::move(out));
}

}  // namespace

// Runs three passes in order. The first checks the shape, at most 10000 items, and each item's
// unique non-empty id and bool done. The second checks that six fields are strings within length:
// body up to kMaxBodyLength UTF-16 units, the rest up to 1000. The third needs a non-blank title
// and a readable updated. The third pass reads these as strings only after the second has shown
// they are strings, and conversion relies on updated parsing.
std::optional<OpError> checkVersion1Document(const Value& doc) {
  const Value& items = doc["items"];
  if (!doc.isObject() || !doc["version"].isNumber() || doc["version"].asNumber() != 1 ||
      !items.isArray() || items.size() > 10000)
    return OpError::invalid("Invalid vault");
  std::unordered_set<std::string> seen;
  for (const Value& item : items.items()) {
    const Value& id = item["id"];
    if (!item.isObject() || !id.isString() || id.asString().empty() || !seen.insert(id.asString()).second ||
        !item["done"].isBool())
      return OpError::invalid("Invalid item");
  }
  for (const Value& item : items.items()) {
    for (const char* field : {"title", "body", "date", "end", "folder", "updated"}) {
      const Value& v = item[field];
      std::size_t max = std::string_view(field) == "body" ? kMaxBodyLength : 1000;
      if (!v.isString() || unicode::utf16Length(v.asString()) > max) return OpError::invalid("Invalid field");
    }
  }
  for (const Value& item : items.items()) {
    if (unicode::trim(item["title"].asString()).empty() || !parseMoment(item["updated"].asString()))
      return OpError::invalid("Invalid item");
  }
  return std::nullopt;
}

namespace {

// The wall time of a moment as written by an older vault: with a zone it
// becomes Ljubljana time; without one it is a wall time already.
std::string stampOfUpdated(std::string_view text) {
  // The text must parse: checkVersion1Document ensures this for updated, and oldMoment for date
  // and end. With an offset, subtracting it gives the UTC instant, so 10:00 at +02:00 becomes
  // 08:00 UTC before Ljubljana time is applied.
  ParsedMoment p = *parseMoment(text);
  if (!p.offset) return formatStampOf(p.wallSeconds);
  return ljubljanaStamp(static_cast<double>(p.wallSeconds - *p.offset) * 1000.0);
}

// An older item's `date` or `end`: a bare day stays a Day, a moment becomes
// a Stamp as `updated` does; an empty or unreadable text is no moment.
struct OldMoment {
  std::string value;
  bool day;
};

std::optional<OldMoment> oldMoment(std::string_view text) {
  std::string_view t = unicode::trim(text);
  // A trimmed ten-character day keeps its own text; anything else must read as a moment.
  if (t.size() == 10 && schema::isDay(t)) return OldMoment{std::string(t), true};
  if (t.empty() || !parseMoment(t)) return std::nullopt;
  return OldMoment{stampOfUpdated(t), false};
}

// A text cut to at most `max` UTF-16 units, never inside a character.
std::string cutUtf16(std::string_view text, std::size_t max) {
  // A character above U+FFFF counts as two units, as a surrogate pair. Example with max 3: "ab"
  // plus one emoji reaches 4 units at the emoji, so only "ab" is kept.
  std::u32string kept;
  std::size_t units = 0;
  for (char32_t c : unicode::decodeUtf8(text)) {
    units += c > 0xFFFF ? 2 : 1;
    if (units > max) break;
    kept.push_back(c);
  }
  return unicode::encodeUtf8(kept);
}

// The notes folders of a converted vault: an older item's folder name finds
// the seeded folder whose directory or title has the same slug; any other
// name gets a folder of its own (placed under the top folder by root
// normalization), so no item loses the folder it was filed in. Items
// without a folder name land in the inbox.
class OldFolders {
 public:
  // Both the dir slug and the title slug of each seeded notes folder map to its id. emplace keeps
  // the first id stored for a slug, so when two folders share a slug, the earlier one wins. recs_
  // refers to the caller's vector, which must outlive this object and receives any new folders.
  explicit OldFolders(std::vector<Record>& recs) : recs_(recs) {
    for (const Record& r : recs)
      if (r["type"].asString() == "folder" && r["tree"].asString() == "notes") {
        bySlug_.emplace(slugify(r["dir"].asString()), r["id"].asString());
        bySlug_.emplace(slugify(r["title"].asString()), r["id"].asString());
      }
  }

  std::string idOf(std::string_view name, const std::string& stamp) {
    // A blank name files the item in the inbox.
    if (unicode::trim(name).empty()) return "folder:notes-inbox";
    std::string key = slugify(unicode::trim(name));
    if (auto found = bySlug_.find(key); found != bySlug_.end()) return found->second;
    // A new folder is top-level, has no role and is unlocked. Its title is the trimmed name cut to
    // 300 UTF-16 units, and its slug key also serves as its dir.
    std::string id = "folder:notes-" + key;
    recs_.push_back(Value::object({{"id", id},
                                   {"type", "folder"},
                                   {"slug", "notes-" + key},
                                   {"title", cutUtf16(unicode::trim(name), 300)},
                                   {"aliases", json::Array{}},
                                   {"archived", nullptr},
                                   {"created", stamp},
                                   {"createdBy", "manual"},
                                   {"updated", stamp},
                                   {"updatedBy", "manual"},
                                   {"tree", "notes"},
                                   {"parent", nullptr},
                                   {"dir", key},
                                   {"locked", false}}));
    // Registering the key makes a later name with the same slug reuse this folder instead of
    // adding another.
    bySlug_.emplace(key, id);
    return id;
  }

 private:
  std::vector<Record>& recs_;
  std::unordered_map<std::string, std::string> bySlug_;
};

// The facets of an older item. Its day becomes the task's day and its time
// (or a span of days) the item's time; done makes a done task, stamped with
// the item's last change; its text and folder make a note's body. An item
// with none of these is a note in the inbox, so that every item converted
// passes the item checks.
Members facetsOf(const Value& item, const std::string& stamp, OldFolders& folders) {
  Members facets;
  std::optional<OldMoment> start = oldMoment(item["date"].asString());
  std::optional<OldMoment> end = oldMoment(item["end"].asString());
  bool done = item["done"].asBool();
  // dayOnly holds for a start day unless end is a later day. Examples: a start day with an empty
  // end, or with a moment as end, gives a task on that day and no time. A start day D1 with a
  // later day D2 as end gives an all-day time and no task. A moment as start always gives a time.
  bool dayOnly = start && start->day && !(end && end->day && end->value > start->value);
  if (start && !dayOnly) {
    Members time;
    // When this branch runs with a start day, end is a later day, since dayOnly is false.
    if (start->day && end->day) {
      // An all-day time ends on the day after its last day.
      time = {{"start", start->value}, {"end", *time::addDays(end->value, 1)}, {"allDay", true}};
    } else {
      std::string from = start->day ? start->value + "T00:00:00" : start->value;
      // The end is used only when it is a moment not earlier than the start, compared as text;
      // otherwise the time ends where it starts.
      std::string to = end && !end->day && end->value >= from ? end->value : from;
      time = {{"start", from}, {"end", to}, {"allDay", false}};
    }
    time.emplace_back("source", "orvo");
    facets.emplace_back("time", Value(std::move(time)));
  }
  // done with no start day still gives a task, with status done and no day. The task is placed
  // before any time facet.
  if (done || dayOnly) {
    // The done stamp is the item's converted updated stamp.
    Members task{{"status", done ? "done" : "todo"}, {"done", done ? Value(stamp) : Value()}};
    if (dayOnly) task.emplace_back("day", start->value);
    facets.emplace(facets.begin(), "task", Value(std::move(task)));
  }
  const std::string& folder = item["folder"].asString();
  // A body facet is added for a non-empty text, for a folder name, or when no other facet was
  // made.
  if (!item["body"].asString().empty() || !unicode::trim(folder).empty() || facets.empty())
    facets.emplace_back("body", Value::object({{"folder", folders.idOf(folder, stamp)}}));
  return facets;
}

Value convertVersion1(const Value& doc) {
  std::vector<Record> recs = seedRecords(true);
  OldFolders folders(recs);
  std::vector<Record> items;
  json::Array bodies;
  for (const Value& item : doc["items"].items()) {
    const std::string& oldId = item["id"].asString();
    const std::string& title = item["title"].asString();
    // The old id ends the slug, and checkVersion1Document rejected duplicate ids, so slugs stay
    // unique. A blank title uses the word item.
    std::string slug = (unicode::trim(title).empty() ? "item" : slugify(title)) + "-" + oldId;
    std::string stamp = stampOfUpdated(item["updated"].asString());
    Members fields{{"id", "item:" + oldId},
                   {"type", "item"},
                   {"slug", slug},
                   {"title", title},
                   {"aliases", json::Array{}},
                   {"archived", nullptr},
                   {"created", stamp},
                   {"createdBy", "manual"},
                   {"updated", stamp},
                   {"updatedBy", "manual"}};
    // facetsOf may add folder records to recs through folders before this item is stored.
    for (auto& facet : facetsOf(item, stamp, folders)) fields.push_back(std::move(facet));
    items.push_back(Value(std::move(fields)));
    const std::string& text = item["body"].asString();
    // Only non-empty texts get a body entry, keyed by the new item id.
    if (!text.empty()) bodies.push_back(Value::array({"item:" + oldId, text}));
  }
  // Items are appended after all seeds and all folders created on the way, so every folder an item
  // names comes earlier in recs.
  for (Record& item : items) recs.push_back(std::move(item));
  // activity starts empty, meta fresh and prefs as an empty object. loadDocument still runs
  // checkDocument and root normalization on the result.
  return documentOf(std::move(recs), std::move(bodies), json::Array{}, newMeta(), Value(Members{}));
}

}  // namespace

std::optional<std::int64_t> stampSeconds(std::string_view stamp) {
  // Requires the stamp form with a valid day. The result is the wall time's seconds, with any
  // offset ignored.
  if (!schema::isStamp(stamp) || !schema::isDay(stamp.substr(0, 10))) return std::nullopt;
  auto p = parseMoment(stamp);
  if (!p) return std::nullopt;
  return p->wallSeconds;
}

std::string ljubljanaStamp(double ms) {
  // floor keeps negative milliseconds on the earlier second: -1 ms gives -1 s, not 0.
  auto seconds = static_cast<std::int64_t>(std::floor(ms / 1000.0));
  // The year comes from the UTC instant.
  std::int64_t year = time::civilFromMs(seconds * 1000).year;
  // Summer time from 01:00 UTC on the last Sunday of March to 01:00 UTC on the
  // last Sunday of October.
  std::int64_t start = lastSunday(year, 3) * 86400 + 3600;
  std::int64_t end = lastSunday(year, 10) * 86400 + 3600;
  // Example: one second before 01:00 UTC on March's last Sunday gets +1 hour, and that moment
  // itself gets +2 hours; at the October end it switches back the same way.
  std::int64_t offset = seconds >= start && seconds < end ? 7200 : 3600;
  return formatStampOf(seconds + offset);
}

namespace {

// What loading needs of each record, gathered while the checks read it, so
// that loading reads no record again: the records with their identifiers,
// and where the notes tree's folders are.
struct RecordPass {
  // Each record with its id, in document order. normalizeRoot edits these copies, not the
  // document.
  std::vector<std::pair<std::string, Record>> records;
  // The positions in records of the notes tree's folders.
  std::vector<std::size_t> notesFolders;
};

std::optional<OpError> checkDocument(const Value& doc, RecordPass* pass) {
  const Value& recs = doc["recs"];
  const Value& meta = doc["meta"];
  // Each top-level member's type is checked first; version 2 and schemaVersion 4 are the only
  // values accepted.
  if (!doc.isObject() || !doc["version"].isNumber() || doc["version"].asNumber() != 2 ||
      !recs.isArray() || recs.size() > kMaxRecords || !doc["bodies"].isArray() ||
      !doc["activity"].isArray() || !meta.isObject() || !meta["schemaVersion"].isNumber() ||
      meta["schemaVersion"].asNumber() != 4 || !doc["prefs"].isObject())
    return OpError::invalid("Invalid Orvo vault");

  // The record checks (steps 2 to 5) run in one pass, so each record is read
  // while it is in cache. The result is that of running them one after the
  // other: a record that fails step 2 ends the pass; otherwise the first
  // failure of the earliest later step wins, and a step that has failed is
  // not checked again.
  std::unordered_set<std::string_view> ids;
  // The set holds views of the document's id strings, which stay valid for as long as doc does,
  // and that covers this whole function.
  ids.reserve(recs.size());
  std::optional<std::string> failure;
  // A value of 6 means no step has failed; a lower value is the earliest step that has failed so
  // far. Example: if record 5 fails step 4 and record 9 then fails step 3, the error reported is
  // record 9's folder order.
  int failedStep = 6;
  for (const Value& r : recs.items()) {
    const Value& id = r["id"];
    const Value& type = r["type"];
    // Step 2 needs an object with a unique string id, a string type and a string slug. A failure
    // here returns at once, ahead of any failure already recorded from a later step.
    if (!r.isObject() || !id.isString() || !ids.insert(id.asString()).second || !type.isString() ||
        !r["slug"].isString())
      return OpError::invalid("Invalid record");
    // Records are gathered before the later steps, so when checking succeeds, pass holds every
    // record.
    if (pass) {
      if (type.asString() == "folder" && r["tree"].asString() == "notes")
        pass->notesFolders.push_back(pass->records.size());
      pass->records.emplace_back(id.asString(), r);
    }
    // Once step 3 has failed, later records skip all remaining steps. If only a later step has
    // failed, step 3 still runs and can take over the reported failure.
    if (failedStep <= 3) continue;
    // Step 3: a folder's quarnOrder, if present, must be an array of at most kMaxRecords distinct
    // record ids; quarnOrder on other types is not checked here.
    if (const Value* order = r.find("quarnOrder"); order && type.asString() == "folder") {
      std::unordered_set<std::string_view> seen;
      bool ok = order->isArray() && order->size() <= kMaxRecords;
      for (const Value& listed : order->items())
        ok = ok && listed.isString() && isRecordId(listed.asString()) && seen.insert(listed.asString()).second;
      if (!ok) {
        failure = "Invalid folder order";
        failedStep = 3;
        continue;
      }
    }
    if (failedStep <= 4) continue;
    // Step 4: body.properties, if present, must pass propertiesProblem.
    if (const Value* props = r["body"].find("properties")) {
      if (auto problem = propertiesProblem(*props)) {
        failure = std::move(problem);
        failedStep = 4;
        continue;
      }
    }
    if (failedStep <= 5) continue;
    // Step 5: the first three problems at most are joined with semicolons into the message.
    std::vector<std::string> problems = recordProblems(r);
    if (problems.empty()) continue;
    failure = "Invalid record: ";
    for (std::size_t i = 0; i < problems.size() && i < 3; ++i) {
      if (i) *failure += "; ";
      *failure += problems[i];
    }
    failedStep = 5;
  }
  if (failure) return OpError::invalid(*failure);
  std::unordered_set<std::string_view> bodyIds;
  // kNone is a null value, so a body that is not a two-item pair fails the string tests below.
  static const Value kNone;
  for (const Value& b : doc["bodies"].items()) {
    // References into the document, never copies: the set keeps views of the identifiers.
    const Value& id = b.items().size() == 2 ? b.items()[0] : kNone;
    const Value& text = b.items().size() == 2 ? b.items()[1] : kNone;
    // A text has no more UTF-16 units than bytes, so most need no count.
    if (!id.isString() || !ids.count(std::string_view(id.asString())) || !text.isString() ||
        (text.asString().size() > kMaxBodyLength && unicode::utf16Length(text.asString()) > kMaxBodyLength) ||
        !bodyIds.insert(id.asString()).second)
      return OpError::invalid("Invalid body");
  }
  // A notebook member is optional; when it is present, notebookProblem must find nothing.
  if (const Value* notebook = doc.find("notebook"))
    if (auto problem = notebookProblem(*notebook)) return OpError::invalid(*problem);
  return std::nullopt;
}

// Root normalization over the notes folders only: `at(i)` is the record at
// a position and `folders` the notes folders' positions in storage order.
template <typename At>
void normalizeRoot(At&& at, const std::vector<std::size_t>& folders) {
  const std::size_t none = static_cast<std::size_t>(-1);
  std::size_t inbox = none;
  // The first folder with the inbox role, in storage order, becomes the root; without one, nothing
  // changes.
  for (std::size_t i : folders)
    if (inbox == none && at(i)["role"].asString() == "inbox") inbox = i;
  if (inbox == none) return;
  const std::string inboxId = at(inbox)["id"].asString();
  // Work is needed when the inbox is not yet titled Vault, or when another notes folder is
  // top-level or still has the daily role. A tree already normalized needs nothing, so a second
  // run changes nothing.
  bool needed = at(inbox)["title"].asString() != "Vault";
  for (std::size_t i : folders) {
    if (needed) break;
    if (i != inbox) needed = at(i)["parent"].isNull() || at(i)["role"].asString() == "daily";
  }
  if (!needed) return;
  at(inbox) = json::withMember(at(inbox), "title", Value("Vault"));
  for (std::size_t i : folders) {
    if (i == inbox) continue;
    Record& r = at(i);
    // A missing parent also counts as top-level and gets the inbox as parent.
    if (!r.find("parent") || r["parent"].isNull()) r = json::withMember(r, "parent", Value(inboxId));
    // The daily role is removed and the folder is unlocked.
    if (r["role"].asString() == "daily")
      r = json::withMember(json::withMember(r, "role", std::nullopt), "locked", Value(false));
  }
}

}  // namespace

// Runs the same checks as loading, without gathering records.
std::optional<OpError> validateDocument(const Value& doc) { return checkDocument(doc, nullptr); }

// Finds the notes folders by position and normalizes them in place in the moved vector.
std::vector<Record> rootNormalize(std::vector<Record> recs) {
  std::vector<std::size_t> folders;
  for (std::size_t i = 0; i < recs.size(); ++i)
    if (recs[i]["type"].asString() == "folder" && recs[i]["tree"].asString() == "notes") folders.push_back(i);
  normalizeRoot([&](std::size_t i) -> Record& { return recs[i]; }, folders);
  return recs;
}

// A new vault's only notes folder is the inbox, titled Inbox, so normalization always retitles it
// to Vault.
Value newVaultDocument() {
  return documentOf(rootNormalize(seedRecords(false)), json::Array{}, json::Array{}, newMeta(),
                    Value(Members{}));
}

Result<LoadedVault> loadDocument(const Value& input) {
  Value doc = input;
  // Any document whose version is not the number 2 goes through the version 1 checks and
  // conversion, and the converted document is then checked again as version 2.
  bool version2 = input["version"].isNumber() && input["version"].asNumber() == 2;
  if (!version2) {
    if (auto error = checkVersion1Document(input)) return *error;
    doc = convertVersion1(input);
  }
  RecordPass pass;
  pass.records.reserve(doc["recs"].size());
  // pass is filled only by this call. A failure returns before anything is normalized.
  if (auto error = checkDocument(doc, &pass)) return *error;
  // Normalization edits the gathered copies of the records, so doc itself keeps its folders
  // unchanged.
  normalizeRoot([&](std::size_t i) -> Record& { return pass.records[i].second; }, pass.notesFolders);

  std::vector<std::pair<std::string, Value>> bodies;
  bodies.reserve(doc["bodies"].size());
  // checkDocument showed that each body is a two-item pair, so both items exist.
  for (const Value& b : doc["bodies"].items()) bodies.emplace_back(b.items()[0].asString(), b.items()[1]);
  const Value& rev = doc["meta"]["rev"];
  // A missing or non-number rev counts as 0; a fractional one is truncated.
  auto revision = static_cast<std::int64_t>(rev.isNumber() ? rev.asNumber() : 0);

  Members rest;
  for (const auto& [key, value] : doc.members()) {
    if (key == "recs" || key == "bodies") {
      // recs and bodies stay as null members at their own positions, so writing puts them back in
      // the same member order.
      rest.emplace_back(key, Value());
    } else if (key == "prefs") {
      rest.emplace_back(key, cleanPrefs(value));
    } else {
      rest.emplace_back(key, value);
    }
  }
  return LoadedVault{VaultState::make(std::move(pass.records), std::move(bodies), revision), Value(std::move(rest))};
}

namespace {

// Whether a text goes between quotes without escapes.
bool needsNoEscape(std::string_view text) {
  // Bytes from 0x80 up pass, so UTF-8 text is written raw; only control bytes, the quote and the
  // backslash need escaping.
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') return false;
  return true;
}

}  // namespace

// Holds pointers to the state's stored record and body texts, so state must outlive this object.
// Sizes count a comma before each item but the first. Example: a second body with the plain id
// item:7 and the body JSON "hi" (4 bytes with quotes) adds 1 + 3 + 8 + 4 = 16.
DocumentText::DocumentText(const VaultState& state, const Value& rest) {
  // Each list is its brackets, its items and a comma between two items.
  state.forEachEntry([&](const VaultState::Entry& e) {
    recsSize_ += e.text().size() + (recs_.empty() ? 0 : 1);
    recs_.push_back(&e.text());
    if (const VaultState::BodyEntry* b = state.bodyOf(e)) {
      bool plain = needsNoEscape(e.id);
      // A plain id costs its length plus two quotes; any other id is measured by writing it.
      std::size_t idSize = plain ? e.id.size() + 2 : json::write(Value(e.id)).size();
      bodiesSize_ += (bodies_.empty() ? 0 : 1) + 3 + idSize + b->json().size();  // [id,body]
      bodies_.push_back({e.id, plain, &b->json()});
    }
  });
  for (const auto& [key, value] : rest.members()) {
    // A member's head is a comma (except before the first member), then the key as JSON, then a
    // colon.
    Member m{members_.empty() ? "" : ",", Part::text, {}};
    json::writeTo(Value(key), m.head);
    m.head += ':';
    if (key == "recs") {
      m.part = Part::recs;
      // The recs and bodies values, which are null in rest, are counted and written from the
      // state's lists instead.
      size_ += recsSize_;
    } else if (key == "bodies") {
      m.part = Part::bodies;
      size_ += bodiesSize_;
    } else {
      json::writeTo(value, m.text);
      size_ += m.text.size();
    }
    size_ += m.head.size();
    members_.push_back(std::move(m));
  }
}

// Writes the same bytes the constructor counted, in rest's member order.
void DocumentText::appendTo(std::string& out) const {
  out += '{';
  for (const Member& m : members_) {
    out += m.head;
    if (m.part == Part::recs) {
      out += '[';
      for (std::size_t i = 0; i < recs_.size(); ++i) {
        if (i) out += ',';
        out += *recs_[i];
      }
      out += ']';
    } else if (m.part == Part::bodies) {
      out += '[';
      for (std::size_t i = 0; i < bodies_.size(); ++i) {
        if (i) out += ',';
        out += '[';
        if (bodies_[i].plainId) {
          out += '"';
          out += bodies_[i].id;
          out += '"';
        } else {
          // An id that needs escapes goes through the JSON writer, which matches how its size was
          // measured.
          json::writeTo(Value(std::string(bodies_[i].id)), out);
        }
        out += ',';
        out += *bodies_[i].json;
        out += ']';
      }
      out += ']';
    } else {
      out += m.text;
    }
  }
  out += '}';
}

std::string writeDocument(const VaultState& state, const Value& rest) {
  DocumentText text(state, rest);
  std::string out;
  // Reserving the counted size lets appendTo write without reallocating when the counts match.
  out.reserve(text.size());
  text.appendTo(out);
  return out;
}

}  // namespace folian::records
