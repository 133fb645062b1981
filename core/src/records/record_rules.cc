/*
 * Checks a stored record against the field rules of its type and collects every problem as a
 * message prefixed with its path. Each type maps, through a table built once on first use, to a
 * list of fields plus an optional check across fields. Each field pairs a name and a flag with a
 * Rule that appends messages to a shared Problems list. recordProblems runs the common fields,
 * then the reminder list for every type but settings, then the type's own fields, and the
 * cross-field check only once all of these have passed. Small predicates on text forms feed
 * pattern rules, and propertiesProblem checks a note's property list separately, stopping at its
 * first fault.
 */
#include "records/record_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_set>

#include "folian/records/ids.h"
#include "folian/records/model.h"
#include "folian/unicode.h"
#include "records/schema.h"

namespace folian::records {
namespace {

using namespace schema;

// Used as the upper bound of the invoice number, so any integer from 1 upwards passes.
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The first character must be a lower-case ASCII letter or a digit, and later characters may also
// be dashes. "ann-2" passes, while "-ann", "Ann" and the empty string fail.
bool isHandle(std::string_view s) {
  if (s.empty() || !((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= '0' && s[0] <= '9'))) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

// The same form as a handle but it must start with a letter, so "9x" passes as a handle and fails
// as a tag.
bool isTag(std::string_view s) { return !s.empty() && s[0] >= 'a' && s[0] <= 'z' && isHandle(s); }

// Allows 1 to 64 ASCII letters and digits of either case, and nothing else.
bool isRank(std::string_view s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// A tag of at most 24 characters.
bool isGroupKey(std::string_view s) {
  return s.size() <= 24 && !s.empty() && s[0] >= 'a' && s[0] <= 'z' && isHandle(s);
}

bool isMailRef(std::string_view s) {
  // substr clamps its length on a short input, so a string shorter than the prefix fails this
  // comparison instead of throwing.
  if (s.substr(0, 7) != "mail:t_") return false;
  std::string_view rest = s.substr(7);
  // The part after the prefix must be 16 to 64 characters long, each a lower-case letter or a
  // digit from 2 to 7.
  if (rest.size() < 16 || rest.size() > 64) return false;
  for (char c : rest)
    if (!((c >= 'a' && c <= 'z') || (c >= '2' && c <= '7'))) return false;
  return true;
}

// A Day, or "--MM-DD" checked against a leap year.
bool isDateForm(std::string_view s) {
  // A 7-character "--MM-DD" becomes "2000-MM-DD". Because 2000 is a leap year, the 29th of the
  // second month is accepted without a year.
  if (s.size() == 7 && s.substr(0, 2) == "--") return isDay("2000" + std::string(s.substr(1)));
  return isDay(s);
}

bool isColour(std::string_view s) {
  for (std::string_view c : {"blue", "plum", "crimson", "brown", "teal", "orange", "amber", "green", "gray"})
    if (c == s) return true;
  return false;
}

Rule dateForm() {
  return pattern(isDateForm, "isn't a date (write 2026-03-14, or --03-14 without the year)");
}

// Limits amounts to ±(2^53 − 1), the largest integer magnitude a double holds exactly, so every
// allowed amount survives a round trip through JSON numbers.
Rule cents() { return integer(-9007199254740991.0, 9007199254740991.0); }

Rule contactList() {
  Rule entry = object({{"value", true, text(1, 500)},
                       {"label", false, text(0, 40)},
                       {"pref", false, trueOnly()}});
  Rule list = listOf(entry, 20);
  // Runs the list rule first and counts primaries only when that rule added no problems, so the
  // items are read only from a list already accepted. Two entries with "pref": true give one
  // message at the list's own path.
  return [list](const json::Value& v, const Path& path, Problems& out) {
    std::size_t before = out.size();
    list(v, path, out);
    if (out.size() != before) return;
    int preferred = 0;
    for (const json::Value& e : v.items()) preferred += e["pref"].asBool() ? 1 : 0;
    if (preferred > 1) out.push_back(path + ": only one entry can be primary");
  };
}

Rule reminderList() {
  // A reminder only needs non-empty text under "key"; its other members are not checked. A
  // non-object returns after one message, so its key is never read.
  Rule entry = [](const json::Value& v, const Path& path, Problems& out) {
    if (!v.isObject()) return out.push_back(path + ": must be a structure");
    const json::Value& key = v["key"];
    if (!key.isString() || key.asString().empty()) out.push_back(path + ".key: must be non-empty text");
  };
  return listOf(entry);
}

const std::vector<Field>& commonFields() {
  // Built once and checked on every record, before the reminders and the type's own fields.
  static const std::vector<Field> fields = {
      {"id", true, ref()},
      {"slug", true, text(1, 200)},
      {"aliases", false, textList()},
      {"archived", false, stampOrNull()},
      {"created", true, stamp()},
      {"updated", true, stamp()},
      {"createdBy", true, text()},
      {"updatedBy", true, text()},
      {"ids", false, refList()},
      {"seeded", false, trueOnly()},
      {"demo", false, trueOnly()},
  };
  return fields;
}

Rule status() { return oneOf({"todo", "doing", "waiting", "done"}); }

// `done` is non-null exactly when `status` is "done".
void checkDone(const json::Value& v, const Path& path, Problems& out) {
  // An absent status skips the check. Where status is required, the object rule has already
  // reported it missing.
  const json::Value* st = v.find("status");
  if (!st) return;
  bool isDone = st->asString() == "done";
  const json::Value& done = v["done"];
  if (isDone != (done.isString() && !done.asString().empty()))
    out.push_back(Path(path, "done") + ": must be set exactly when the status is done");
}

std::vector<Field> itemFields() {
  // Wraps the object rule and then runs the done check. The isObject guard stops checkDone from
  // reading members of a value the object rule has already reported as not a structure.
  Rule task = [fields = object({{"status", true, status()},
                                {"done", true, stampOrNull()},
                                {"day", false, day()},
                                {"deadline", false, day()},
                                {"duration", false, integer(1, 1e15)},
                                {"rank", false, pattern(isRank, "must be 1 to 64 letters and digits")},
                                {"repeat", false, oneOf({"daily", "weekly", "monthly", "yearly"})}})](const json::Value& v, const Path& path,
                                                                   Problems& out) {
    fields(v, path, out);
    if (v.isObject()) checkDone(v, path, out);
  };
  Rule time = object({{"start", true, stamp()},
                      {"end", true, stamp()},
                      {"allDay", true, boolean()},
                      {"source", true, oneOf({"seed", "ical", "google", "orvo"})},
                      {"calendar", false, text()},
                      {"location", false, text()},
                      {"description", false, text()},
                      {"uid", false, text()},
                      {"gone", false, stamp()}});
  Rule body = object({{"folder", true, ref()},
                      {"date", false, day()},
                      {"title", false, text()},
                      {"slug", false, text(1, 200)},
                      {"outside", false, trueOnly()},
                      {"properties", false, anyList()}});
  // Accepts either a record identifier or a mail thread reference of the form isMailRef checks.
  Rule about = [](const json::Value& v, const Path& path, Problems& out) {
    if (!v.isString() || !(isRecordId(v.asString()) || isMailRef(v.asString())))
      out.push_back(path + ": must be a record identifier or a mail thread");
  };
  Rule links = object({{"people", false, refList(true)},
                       {"project", false, ref()},
                       {"place", false, ref()},
                       {"about", false, about},
                       {"aboutAt", false, integer(0, 1e15)}});
  return {{"title", true, text(1, 2000)},
          {"task", false, task},
          {"time", false, time},
          {"body", false, body},
          {"links", false, links}};
}

std::vector<Field> folderFields() {
  return {{"title", true, text(0, 300)},
          {"tree", true, oneOf({"notes", "wiki"})},
          {"parent", true, refOrNull()},
          {"dir", true, text(1)},
          {"locked", true, boolean()},
          {"role", false, pattern(isFolderRole, "must be a folder role")},
          {"bind", false, ref()}};
}

std::vector<Field> proposalFields() {
  Rule call = object({{"op", true, text(1)}, {"args", false, anyObject()}});
  Rule line = object({{"date", true, day()},
                      {"amount", true, integer(1, 9007199254740991.0)},
                      {"payee", false, text(0, 160)},
                      {"reference", false, text(0, 160)}});
  // A proposal may carry "title", but only as null.
  Rule nullTitle = [](const json::Value& v, const Path& path, Problems& out) {
    if (!v.isNull()) out.push_back(path + ": must be null");
  };
  return {{"title", false, nullTitle},
          {"source", true, oneOf({"import", "agent"})},
          {"summary", true, text(0, 300)},
          {"ops", true, listOf(call)},
          {"status", true, oneOf({"open", "approved", "rejected"})},
          {"file", false, text()},
          {"rationale", false, text()},
          {"line", false, line},
          {"decided", false, stamp()}};
}

std::vector<Field> settingsFields() {
  // Every member must be text. Each bad member gets its own message at a path such as
  // "business.key".
  Rule texts = [](const json::Value& v, const Path& path, Problems& out) {
    if (!v.isObject()) return out.push_back(path + ": must be a structure");
    for (const auto& [key, value] : v.members())
      if (!value.isString()) out.push_back(path + "." + key + ": must be text");
  };
  // "auto" must be present, and it holds either null or one of the five listed kinds.
  Rule group = object({{"key", true, pattern(isGroupKey, "must be a group key")},
                       {"label", true, text(1, 40)},
                       {"rank", true, text()},
                       {"auto", true, orNull(oneOf({"invoice", "stay", "lease", "bill", "ownCompany"}))},
                       {"hidden", false, trueOnly()}});
  Rule import = object({{"id", true, text()},
                        {"at", true, stamp()},
                        {"actor", true, text()},
                        {"created", true, integer(0, 1e15)},
                        {"merged", true, integer(0, 1e15)}});
  return {{"business", false, texts},
          {"vatNote", false, text()},
          {"paymentTerms", false, integer(0, 1e15)},
          {"ddv", false, object({{"threshold", true, cents()}, {"countRent", true, boolean()}})},
          {"touristTaxPayment", false, texts},
          {"templates", false, anyList()},
          {"categories", false, textList()},
          {"reminders", false, object({{"lockScreenSafe", true, boolean()}})},
          {"groups", false, listOf(group)},
          {"imports", false, listOf(import)}};
}

std::vector<Field> olderNoteFields() {
  return {{"title", false, textOrNull(300)},
          {"folder", true, ref()},
          {"date", false, day()},
          {"event", false, ref()}};
}

std::vector<Field> olderTodoFields() {
  // Only the presence of "at" or "offset" is checked, not their values.
  Rule reminder = [](const json::Value& v, const Path& path, Problems& out) {
    if (!v.isObject() || !(v.find("at") || v.find("offset")))
      out.push_back(path + ": must have an at or an offset");
  };
  return {{"text", true, text(1, 2000)},
          {"done", true, stampOrNull()},
          {"day", false, day()},
          {"time", false, pattern(isTimeOfDay, "must be a time (HH:MM)")},
          {"duration", false, integer(1, 1e15)},
          {"people", false, refList()},
          {"reminder", false, reminder},
          {"context", false, ref()},
          {"about", false, ref()},
          {"project", false, ref()},
          {"status", false, status()},
          {"rank", false, pattern(isRank, "must be 1 to 64 letters and digits")}};
}

std::vector<Field> olderEventFields() {
  return {{"start", true, stamp()},
          {"end", true, stamp()},
          {"allDay", false, boolean()},
          {"calendar", false, text(1, 200)},
          {"attendees", false, refList()},
          {"source", false, oneOf({"seed", "ical", "google", "orvo"})}};
}

// Fields every page carries.
std::vector<Field> pageFields(std::vector<Field> own) {
  // The shared title and folder rules go in front of the type's own fields, so they are checked,
  // and reported, first.
  own.insert(own.begin(), {{"title", false, textOrNull(300)}, {"folder", true, ref()}});
  return own;
}

Rule groupKeys() {
  return [](const json::Value& v, const Path& path, Problems& out) {
    // Stops at the first bad key and reports the whole list once, however many of its keys are
    // bad.
    if (!v.isArray()) return out.push_back(path + ": must be a list of group keys");
    for (const json::Value& k : v.items())
      if (!k.isString() || !isGroupKey(k.asString()))
        return out.push_back(path + ": must be a list of group keys");
  };
}

std::vector<Field> personFields() {
  Rule otherOrg = object({{"org", true, ref()}, {"role", false, text()}});
  Rule dateEntry = object({{"kind", true, oneOf({"anniversary", "nameday", "other"})},
                           {"label", false, text(0, 40)},
                           {"date", true, dateForm()}});
  Rule relation = object({{"to", false, ref()},
                          {"name", false, text(0, 200)},
                          {"kind", true,
                           oneOf({"partner", "parent", "child", "sibling", "relative", "friend",
                                  "colleague", "manager", "report", "introducedBy", "introduced",
                                  "other"})},
                          {"label", false, text(0, 40)}});
  return pageFields({{"handle", true, pattern(isHandle, "must be lower-case letters, digits and dashes")},
                     {"tags", false, textList()},
                     {"org", false, ref()},
                     {"role", false, text()},
                     {"language", false, text()},
                     {"channel", false, oneOf({"WhatsApp", "Viber", "Email", "SMS"})},
                     {"country", false, text()},
                     {"isYou", false, trueOnly()},
                     {"emails", false, contactList()},
                     {"phones", false, contactList()},
                     {"addresses", false, contactList()},
                     {"urls", false, contactList()},
                     {"groups", false, groupKeys()},
                     {"groupsOff", false, groupKeys()},
                     {"iban", false, text(0, 40)},
                     {"source", false, oneOf({"manual", "import", "mail"})},
                     {"firstName", false, text(0, 200)},
                     {"lastName", false, text(0, 200)},
                     {"nickname", false, text(0, 200)},
                     {"pronouns", false, text(0, 40)},
                     {"otherOrgs", false, listOf(otherOrg, 20)},
                     {"birthday", false, dateForm()},
                     {"dates", false, listOf(dateEntry, 20)},
                     {"relations", false, listOf(relation, 50)},
                     {"howWeMet", false, text(0, 500)},
                     {"metOn", false, dateForm()},
                     {"keepInTouch", false, oneOf({"2w", "1m", "3m", "6m", "1y"})},
                     {"lastTouch", false, day()},
                     {"billingAddress", false, text(0, 500)},
                     {"rate", false, cents()},
                     {"paymentTerms", false, integer(0, 365)},
                     {"importNote", false, text(0, 5000)}});
}

std::vector<Field> orgFields() {
  return pageFields({{"handle", true, pattern(isHandle, "must be lower-case letters, digits and dashes")},
                     {"short", false, text()},
                     {"kind", false, oneOf({"Company", "Sole proprietor", "Public body", "Own company"})},
                     {"taxId", false, text()},
                     {"website", false, text()},
                     {"emails", false, contactList()},
                     {"phones", false, contactList()},
                     {"addresses", false, contactList()},
                     {"groups", false, groupKeys()},
                     {"groupsOff", false, groupKeys()},
                     {"iban", false, text(0, 40)},
                     {"source", false, oneOf({"manual", "import", "mail"})},
                     {"paymentTerms", false, integer(0, 365)},
                     {"defaultCategory", false, text()},
                     {"related", false, ref()}});
}

Rule colour() { return pattern(isColour, "must be a label colour"); }
Rule tagField() { return pattern(isTag, "must start with a letter; letters, digits and dashes"); }

std::vector<Field> placeFields() {
  Rule unit = object({{"unit", true, text()}, {"person", true, ref()}});
  // Readings carry their own id and unit. Liters must be a finite number of 0 or more, so NaN and
  // infinity fail through isfinite.
  Rule reading = object({{"id", true, text()},
                         {"unit", true, text()},
                         {"date", true, day()},
                         {"liters", true, [](const json::Value& v, const Path& path, Problems& out) {
                            if (!v.isNumber() || !std::isfinite(v.asNumber()) || v.asNumber() < 0)
                              out.push_back(path + ": must be 0 or more");
                          }}});
  return pageFields({{"tag", true, tagField()},
                     {"kind", false, oneOf({"Short-term rental", "Long-term rental", "Home", "Other"})},
                     {"address", false, text()},
                     {"color", false, colour()},
                     {"sharedMeters", false, boolean()},
                     {"units", false, listOf(unit)},
                     {"readings", false, listOf(reading)},
                     {"utilitiesToTenant", false, boolean()},
                     {"monthlyBills", false, textList()},
                     {"touristTax", false, object({{"adult", true, cents()}, {"child", true, cents()}})},
                     {"unit", false, text()},
                     {"listingName", false, text()},
                     {"listingUrl", false, text()},
                     {"liveSince", false, text()}});
}

std::vector<Field> projectFields() {
  return pageFields({{"tag", true, tagField()},
                     {"client", false, ref()},
                     {"status", false, oneOf({"Active", "Paused", "Done"})},
                     {"repo", false, text()},
                     {"rate", false, cents()},
                     {"color", false, colour()}});
}

std::vector<Field> topicFields() {
  return pageFields({{"sources", false, refList()},
                     {"maintainedBy", false, oneOf({"claude"})},
                     {"kind", false, oneOf({"topic", "analysis", "source", "overview", "index", "log"})},
                     {"tags", false, textList()}});
}

bool isZonedMoment(std::string_view s) {
  // ^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2})?([+-]\d{2}:\d{2}|Z)$
  std::size_t n = s.size();
  // With a trailing "Z", the rest must be a stamp of at least 16 characters.
  if (n > 0 && s.back() == 'Z') return isStamp(s.substr(0, n - 1)) && n - 1 >= 16;
  // An offset such as "+01:00" is 6 characters and the date and time need at least 16, so anything
  // shorter than 22 cannot pass.
  if (n < 22) return false;
  std::string_view zone = s.substr(n - 6);
  // The offset's hours and minutes are rejoined as "HH:MM" and run through the same time-of-day
  // check as other times.
  bool zoneOk = (zone[0] == '+' || zone[0] == '-') && zone[3] == ':' &&
                isTimeOfDay(std::string(zone.substr(1, 2)) + ":" + std::string(zone.substr(4, 2)));
  return zoneOk && isStamp(s.substr(0, n - 6)) && n - 6 >= 16;
}

std::vector<Field> timeEntryFields() {
  // Applies the 0 to 500 length rule, then refuses any text containing a line break.
  Rule oneLine = [length = text(0, 500)](const json::Value& v, const Path& path, Problems& out) {
    length(v, path, out);
    if (v.isString() && v.asString().find('\n') != std::string::npos)
      out.push_back(path + ": must be one line");
  };
  return {{"title", false, textOrNull(300)},
          {"project", false, ref()},
          {"item", false, ref()},
          {"desc", true, oneLine},
          {"date", true, day()},
          {"start", false, pattern(isZonedMoment, "must be a moment with a zone")},
          {"end", false, textOrNull()},
          {"minutes", false, integer(1, 44640)}};
}

std::vector<Field> transcriptFields() {
  Rule correction = object({{"i", true, integer(0, 1e15)}, {"text", true, text(0, 500)}, {"at", true, stamp()}});
  return {{"title", false, textOrNull(300)},
          {"item", true, ref()},
          {"engine", true, text(0, 80)},
          {"lang", true, text(0, 8)},
          {"createdAt", true, stamp()},
          {"corrections", false, listOf(correction, 2000)}};
}

// ^-?\d{1,15}(\.\d{1,<decimals>})?$, optionally unsigned.
bool isDecimalText(std::string_view s, std::size_t maxWhole, std::size_t maxDecimals, bool sign) {
  // A leading minus is stripped only when a sign is allowed. A lone "-" leaves an empty whole part
  // and fails.
  if (sign && !s.empty() && s[0] == '-') s.remove_prefix(1);
  std::size_t dot = s.find('.');
  std::string_view whole = s.substr(0, dot);
  // For "-12.50" the whole part is "12" and the fraction "50", so it passes. ".5" fails for its
  // empty whole part, and "1.2.3" fails because its fraction contains a dot.
  if (whole.empty() || whole.size() > maxWhole || !std::all_of(whole.begin(), whole.end(), isAsciiDigit))
    return false;
  if (dot == std::string_view::npos) return true;
  std::string_view fraction = s.substr(dot + 1);
  // A trailing dot, as in "12.", leaves an empty fraction and fails.
  return !fraction.empty() && fraction.size() <= maxDecimals &&
         std::all_of(fraction.begin(), fraction.end(), isAsciiDigit);
}

bool isDecimal(std::string_view s) { return isDecimalText(s, 15, 6, true); }
bool isPointValue(std::string_view s) { return isDecimalText(s, 15, 8, true); }
// Has no sign and allows only 9 whole digits, so "-1.2" fails, because "-1" is not all digits.
bool isFxRate(std::string_view s) { return isDecimalText(s, 9, 8, false); }

bool isCurrency(std::string_view s) {
  return s.size() == 3 && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Two capital letters, nine capitals or digits, and a final digit.
bool isIsin(std::string_view s) {
  if (s.size() != 12) return false;
  for (std::size_t i = 0; i < 12; ++i) {
    char c = s[i];
    bool upper = c >= 'A' && c <= 'Z';
    // Positions 0 and 1 must be capital letters, positions 2 to 10 capitals or digits, and
    // position 11 a digit.
    bool ok = i < 2 ? upper : i < 11 ? upper || isAsciiDigit(c) : isAsciiDigit(c);
    if (!ok) return false;
  }
  return true;
}

// Digits ":" digits, each 1 to 6.
bool isRatio(std::string_view s) {
  // Splits at the first colon, so "2:1" passes, ":1" fails for its empty first part, and "1:2:3"
  // fails because its second part holds a colon.
  std::size_t colon = s.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view a = s.substr(0, colon), b = s.substr(colon + 1);
  auto digits = [](std::string_view d) {
    return !d.empty() && d.size() <= 6 && std::all_of(d.begin(), d.end(), isAsciiDigit);
  };
  return digits(a) && digits(b);
}

// "ibkr:" and 1 to 64 of letters, digits, "_", "." and "-".
bool isExternalId(std::string_view s) {
  if (s.substr(0, 5) != "ibkr:") return false;
  std::string_view rest = s.substr(5);
  // The part after the prefix is 1 to 64 ASCII letters, digits, "_", "." or "-".
  return !rest.empty() && rest.size() <= 64 && std::all_of(rest.begin(), rest.end(), [](char c) {
    return isAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.' ||
           c == '-';
  });
}

// A word of "U" or "F" followed by 6 to 9 digits: the form of a broker's
// account number, which must not be stored as an account's label.
bool hasAccountNumber(std::string_view s) {
  auto word = [](char c) { return unicode::isAsciiWordChar(static_cast<unsigned char>(c)); };
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Only a "U" or "F" at the start of a word counts: in "ABU1234567" the "U" follows a word
    // character and is skipped.
    if ((s[i] != 'U' && s[i] != 'F') || (i > 0 && word(s[i - 1]))) continue;
    std::size_t end = i + 1;
    while (end < s.size() && isAsciiDigit(s[end])) ++end;
    std::size_t n = end - i - 1;
    // "Main U1234567" has 7 digits running to the end and matches. "U12345" has only 5 digits, and
    // "U1234567x" is followed by a word character, so neither matches.
    if (n >= 6 && n <= 9 && (end == s.size() || !word(s[end]))) return true;
  }
  return false;
}

// A month YYYY-MM.
bool isMonth(std::string_view s) { return s.size() == 7 && isDay(std::string(s) + "-01"); }

// A security's identifier, or "fx:" and a currency for an exchange rate.
bool isSeriesSubject(std::string_view s) {
  // An "fx:" subject must be followed by a currency of exactly three capitals. Any other subject
  // must be a record identifier that begins with "security:".
  if (s.substr(0, 3) == "fx:") return isCurrency(s.substr(3));
  return isRecordId(s) && s.substr(0, 9) == "security:";
}

Rule decimal() { return pattern(isDecimal, "must be a decimal written as text (e.g. 12.5)"); }
Rule currency() { return pattern(isCurrency, "must be a currency (three capital letters)"); }

Rule payments() {
  return listOf(object({{"id", true, text()},
                        {"date", true, orNull(day())},
                        {"amount", true, cents()},
                        {"reference", false, text()},
                        {"imported", false, trueOnly()},
                        {"note", false, text()}}));
}

std::vector<Field> invoiceFields() {
  Rule line = object({{"desc", false, text()},
                      {"sub", false, text()},
                      {"qty", true, number()},
                      {"unit", false, text()},
                      {"price", true, cents()}});
  Rule lines = [lines = listOf(line)](const json::Value& v, const Path& path, Problems& out) {
    // An empty list gets its own message and skips the list rule. A value that is not a list goes
    // on to the list rule, which reports it there.
    if (v.isArray() && v.size() == 0) return out.push_back(path + ": must have at least one line");
    lines(v, path, out);
  };
  return {{"title", false, textOrNull(300)},
          {"number", true, orNull(integer(1, kNoLimit))},
          {"year", true, integer(2000, 2100)},
          {"status", true, oneOf({"draft", "scheduled", "issued", "void"})},
          {"issueDate", true, day()},
          {"dueDate", true, day()},
          {"lines", true, lines},
          {"category", true, text()},
          {"billTo", true, refOrNull()},
          {"project", false, ref()},
          {"place", false, ref()},
          {"stay", false, ref()},
          {"printedParty", true, orNull(object({{"name", true, text()}, {"address", true, text()}}))},
          {"payments", true, payments()},
          {"reminded", true, stampOrNull()},
          {"servicePeriod", false, object({{"from", true, day()}, {"to", true, day()}})},
          {"vatNote", false, text()},
          {"internalNote", false, text()}};
}

std::vector<Field> billFields() {
  Rule period = [range = object({{"from", false, day()}, {"to", true, day()}})](
                    const json::Value& v, const Path& path, Problems& out) {
    // A "YYYY-MM" month string passes at once. Any other value must be a structure with "to" and
    // an optional "from".
    if (v.isString() && isMonth(v.asString())) return;
    if (!v.isObject()) return out.push_back(path + ": must be a month (YYYY-MM) or a period");
    range(v, path, out);
  };
  Rule share = object({{"person", true, ref()},
                       {"basis", true, text()},
                       {"value", true, number()},
                       {"amount", true, cents()},
                       {"payments", true, payments()},
                       {"requested", true, stampOrNull()}});
  return {{"title", false, textOrNull(300)},
          {"kind", true, oneOf({"Water", "Electricity", "Trash", "Heating", "Tourist tax", "Other"})},
          {"place", true, ref()},
          {"issuer", false, ref()},
          {"period", true, period},
          {"amount", true, orNull(cents())},
          {"dueDate", false, day()},
          {"status", true, oneOf({"missing", "unpaid", "paid", "none"})},
          {"split", true, oneOf({"none", "tenant", "readings"})},
          {"shares", true, listOf(share)},
          {"payments", true, payments()},
          {"eTurizem", false, oneOf({"Not submitted", "Submitted", "Differs"})}};
}

// Check-out comes after check-in.
void checkStayDays(const json::Value& v, Problems& out) {
  const json::Value& start = v["start"];
  const json::Value& end = v["end"];
  // Both values are confirmed as days before the text comparison, so comparing the text compares
  // the dates. An end equal to the start is refused as well.
  if (start.isString() && end.isString() && isDay(start.asString()) && isDay(end.asString()) &&
      end.asString() <= start.asString())
    out.push_back("end: must be after the check-in day");
}

std::vector<Field> stayFields() {
  return {{"title", false, textOrNull(300)},
          {"kind", true, oneOf({"airbnb", "direct", "lease"})},
          {"place", true, ref()},
          {"guest", true, ref()},
          {"start", true, day()},
          {"end", true, day()},
          {"gross", false, cents()},
          {"net", false, cents()},
          {"rent", false, cents()},
          {"adults", false, number()},
          {"children", false, number()},
          {"billedTo", false, ref()},
          {"guests", false, refList()},
          {"rentInvoiceDay", false, number()}};
}

std::vector<Field> securityFields() {
  return {{"title", false, textOrNull(300)},
          {"symbol", true, text(1, 20)},
          {"exchange", true, text(1, 20)},
          {"isin", true, orNull(pattern(isIsin, "must be an ISIN (two letters, nine letters or digits, a digit)"))},
          {"ccy", true, currency()},
          {"kind", true, oneOf({"etf", "stock", "fund", "bond"})},
          {"sleeve", true, oneOf({"core", "satellite"})},
          {"ter", false, decimal()},
          {"dist", false, oneOf({"acc", "dist"})},
          {"domicile", false, text(0, 40)},
          {"sector", false, text(0, 60)}};
}

std::vector<Field> txnFields() {
  Rule account = [length = text(1, 40)](const json::Value& v, const Path& path, Problems& out) {
    std::size_t before = out.size();
    length(v, path, out);
    // The account-number test runs only when the length rule added nothing, so asString is read
    // from a value already known to be text of 1 to 40 characters.
    if (out.size() == before && hasAccountNumber(v.asString()))
      out.push_back(path + ": is an account id, not a label (W-INV-2)");
  };
  return {{"title", false, textOrNull(300)},
          {"date", true, day()},
          {"kind", true,
           oneOf({"buy", "sell", "div", "wht", "fee", "interest", "deposit", "withdrawal", "split"})},
          {"security", false, ref()},
          {"qty", false, decimal()},
          {"price", false, decimal()},
          {"fee", false, decimal()},
          {"amount", false, decimal()},
          {"ccy", true, currency()},
          {"fx", true, pattern(isFxRate, "must be a rate written as text, up to 9 digits and 8 decimals")},
          {"ratio", false, pattern(isRatio, "must be a ratio like 2:1")},
          {"account", true, account},
          {"source", true, oneOf({"manual", "ibkr", "demo"})},
          {"ext", false, pattern(isExternalId, "must be ibkr: and 1 to 64 letters, digits, _, . or -")},
          {"importId", false, text(0, 80)}};
}

std::vector<Field> seriesFields() {
  Rule point = [](const json::Value& v, const Path& path, Problems& out) {
    const json::Array& pair = v.items();
    // A point is a two-element list: a day as text and a decimal as text with up to 8 decimals.
    if (!v.isArray() || pair.size() != 2 || !pair[0].isString() || !isDay(pair[0].asString()) ||
        !pair[1].isString() || !isPointValue(pair[1].asString()))
      out.push_back(path + ": must be a day and a decimal written as text");
  };
  return {{"title", false, textOrNull(300)},
          {"of", true, pattern(isSeriesSubject, "must be a security, or fx: and a currency")},
          {"year", true, integer(1900, 2999)},
          {"source", true, oneOf({"ibkr", "ecb", "eodhd", "manual", "demo"})},
          {"points", true, listOf(point)}};
}

// The field rules of a type, and a check across its fields run after them.
struct TypeRules {
  // The constructor is not explicit, so a plain field list converts to a TypeRules with no
  // cross-field check in the map below.
  TypeRules(std::vector<Field> f, void (*c)(const json::Value&, Problems&) = nullptr)
      : fields(std::move(f)), check(c) {}
  std::vector<Field> fields;
  // Null when the type has no cross-field check. When set, it runs only on a record whose field
  // checks all passed.
  void (*check)(const json::Value& record, Problems& out);
};

const std::map<std::string, TypeRules, std::less<>>& typeRules() {
  // std::less<> allows lookup by any type comparable to std::string. The map is built once and
  // shared by every call.
  static const std::map<std::string, TypeRules, std::less<>> rules = {
      {"item", itemFields()},
      {"folder", folderFields()},
      {"proposal", proposalFields()},
      {"mark", std::vector<Field>{{"title", false, textOrNull(300)}, {"rowKey", true, text()}}},
      {"settings", settingsFields()},
      {"note", olderNoteFields()},
      {"topic", topicFields()},
      {"person", personFields()},
      {"org", orgFields()},
      {"place", placeFields()},
      {"project", projectFields()},
      {"invoice", invoiceFields()},
      {"bill", billFields()},
      {"stay", {stayFields(), checkStayDays}},
      {"security", securityFields()},
      {"txn", txnFields()},
      {"series", seriesFields()},
      {"timeentry", timeEntryFields()},
      {"transcript", transcriptFields()},
      {"todo", olderTodoFields()},
      {"event", olderEventFields()},
  };
  return rules;
}

}  // namespace

std::vector<std::string> recordProblems(const json::Value& record) {
  const std::string& type = record["type"].asString();
  const auto& rules = typeRules();
  auto it = rules.find(type);
  // An unknown type returns a single message and no field checks run.
  if (it == rules.end()) return {"unknown type " + type};
  // Settings is skipped for this rule because it has a "reminders" field of its own: a structure,
  // not this list.
  static const std::vector<Field> reminders = {{"reminders", false, reminderList()}};
  Problems out;
  const Path root;
  checkFields(record, commonFields(), root, out);
  if (type != "settings") checkFields(record, reminders, root, out);
  checkFields(record, it->second.fields, root, out);
  // The cross-field check runs only on a clean record, so it can rely on its fields having the
  // right form. A stay with a bad start day therefore reports that problem alone, with no ordering
  // message.
  if (it->second.check && out.empty()) it->second.check(record, out);
  return out;
}

std::optional<std::string> propertiesProblem(const json::Value& properties) {
  // Checks stop at the first fault and return a single message, unlike recordProblems.
  if (!properties.isArray()) return std::string("Enter a valid property value");
  if (properties.size() > 100) return std::string("A note can have up to 100 properties");
  std::unordered_set<std::string> ids;
  std::unordered_set<std::string> names;
  for (const json::Value& p : properties.items()) {
    const json::Value& id = p["id"];
    const json::Value& name = p["name"];
    std::string folded;
    // The name is trimmed, decoded and lower-cased before it is compared, so "Due" and " due "
    // collide as duplicates. Ids, by contrast, must match exactly to collide.
    if (name.isString()) {
      for (char32_t c : unicode::toLowerCase(unicode::decodeUtf8(unicode::trim(name.asString()))))
        unicode::appendUtf8(folded, c);
    }
    // Lengths are counted in UTF-16 units, not bytes. A name that is empty after trimming is
    // refused with the same message as a duplicate.
    if (!p.isObject() || !id.isString() || unicode::utf16Length(id.asString()) > 80 ||
        !ids.insert(id.asString()).second || !name.isString() || folded.empty() ||
        unicode::utf16Length(name.asString()) > 80 || !names.insert(folded).second)
      return std::string("Give each property a unique name, up to 80 characters");
    const std::string& type = p["type"].asString();
    const json::Value& value = p["value"];
    // The value must match the declared type: text of at most 4000 UTF-16 units, a finite number,
    // a boolean, or a day. Any other type name fails.
    bool ok = (type == "text" && value.isString() && unicode::utf16Length(value.asString()) <= 4000) ||
              (type == "number" && value.isNumber() && std::isfinite(value.asNumber())) ||
              (type == "checkbox" && value.isBool()) ||
              (type == "date" && value.isString() && isDay(value.asString()));
    if (!ok) return std::string("Enter a valid property value");
  }
  return std::nullopt;
}

}  // namespace folian::records
