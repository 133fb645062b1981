// The generic property operations of typed records: `prop.set` of one
// field, `link` and `unlink` of a relation, each checked against the type's
// field table. Changes addressed to a todo, an event or a note are rewritten
// into the item operations before they reach these (call expansion).
#include <algorithm>
#include <cmath>

#include "documents/ops_support.h"
#include "engine/ops.h"
#include "folian/records/model.h"
#include "folian/time/dateparse.h"
#include "folian/time/dates.h"
#include "folian/unicode.h"
#include "items/fields.h"

namespace folian::items {
namespace {

using documents::codeError;
using documents::nothing;
using documents::Out;
using engine::OpContext;
using json::Value;
using records::Record;

bool isEmpty(const Value* v) { return !v || v->isNull() || (v->isString() && v->asString().empty()); }

std::string lower(std::string_view s) {
  std::string out(s);
  if (!out.empty() && out[0] >= 'A' && out[0] <= 'Z') out[0] = static_cast<char>(out[0] - 'A' + 'a');
  return out;
}

std::string trim(std::string_view s) {
  std::size_t a = s.find_first_not_of(" \t\n\r"), b = s.find_last_not_of(" \t\n\r");
  return a == std::string_view::npos ? "" : std::string(s.substr(a, b - a + 1));
}

// Euro cents from a number (already cents) or a text amount written with a
// decimal comma and optional thousands points ("1.234,56", "12,5", "12 €").
std::optional<std::int64_t> parseCents(const Value& v) {
  // Numbers count as cents already and are rounded to the nearest whole cent, so 1250.4 gives
  // 1250.
  if (v.isNumber()) return static_cast<std::int64_t>(std::llround(v.asNumber()));
  if (!v.isString()) return std::nullopt;
  std::string digits;
  for (char c : v.asString()) {
    // Spaces are dropped anywhere, so "1 234,5 €" is read as "1234,5€".
    if (c == ' ') continue;
    digits.push_back(c);
  }
  const std::string euro = "€";
  // Only the first euro sign is removed; a second one stays and fails the digit check below.
  if (auto at = digits.find(euro); at != std::string::npos) digits.erase(at, euro.size());
  bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.erase(0, 1);
  std::size_t comma = digits.find(',');
  // Without a comma, substr(0, npos) keeps the whole text as the integer part and the fraction
  // stays empty.
  std::string whole = digits.substr(0, comma), fraction = comma == std::string::npos ? "" : digits.substr(comma + 1);
  // Points act as thousands separators and are dropped from the integer part only: "1.234,56"
  // gives whole "1234" and fraction "56".
  whole.erase(std::remove(whole.begin(), whole.end(), '.'), whole.end());
  // A bare "-" or "€" leaves both parts empty and is refused.
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if (fraction.size() > 2) return std::nullopt;
  for (char c : whole + fraction)
    if (c < '0' || c > '9') return std::nullopt;
  // At most 15 integer digits, so whole * 100 stays inside int64_t and stoll cannot overflow.
  if (whole.size() > 15) return std::nullopt;
  // Pads the fraction to two digits: "12,5" gives "50" and 1250 cents, "12" gives "00" and 1200,
  // and ",5" gives 50 because an empty integer part counts as zero.
  fraction.resize(2, '0');
  std::int64_t cents = (whole.empty() ? 0 : std::stoll(whole)) * 100 + std::stoll(fraction);
  return negative ? -cents : cents;
}

std::optional<double> parseNumber(const Value& v) {
  if (v.isNumber()) return v.asNumber();
  if (!v.isString()) return std::nullopt;
  std::string s = trim(v.asString());
  // Every comma becomes a point, so "2,5" gives 2.5; "1.234,5" turns into "1.234.5", where strtod
  // stops early and the text is refused.
  std::replace(s.begin(), s.end(), ',', '.');
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  double n = std::strtod(s.c_str(), &end);
  // strtod must use up the whole trimmed text, and results that overflow to infinity or read as
  // NaN are refused.
  if (end != s.c_str() + s.size() || !std::isfinite(n)) return std::nullopt;
  return n;
}

// The separator goes only between items, and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (const auto& i : items) out += (out.empty() ? "" : std::string(sep)) + i;
  return out;
}

// A value parsed by the field's kind; nullopt inside means "remove the field".
Result<std::optional<Value>> parseValue(const records::VaultState& state, const Field& f, const Value* value,
                                        std::string_view today) {
  using R = Result<std::optional<Value>>;
  // An absent, null or empty-string value clears the field whatever its kind, before any kind
  // check runs.
  if (isEmpty(value)) return R(std::optional<Value>());
  const Value& v = *value;
  // Every refusal is an invalid-input error pointed at the field's key.
  auto fail = [&](std::string message) { return R(OpError::invalid(std::move(message), f.key)); };
  switch (f.kind) {
    case Kind::money: {
      auto cents = parseCents(v);
      if (!cents) return fail("Enter an amount like 1.234,56");
      return R(std::optional<Value>(Value(*cents)));
    }
    case Kind::number: {
      auto n = parseNumber(v);
      if (!n) return fail("Enter a number");
      return R(std::optional<Value>(Value(*n)));
    }
    case Kind::date: {
      std::optional<std::string> day;
      // A text already in the day form is kept as it is, any other text goes to parseDay relative
      // to `today`, and a non-string is refused.
      if (v.isString()) day = time::isDay(v.asString()) ? v.asString() : time::parseDay(v.asString(), today);
      if (!day) return fail("Enter a date like 23. 10. or fri");
      return R(std::optional<Value>(Value(*day)));
    }
    case Kind::time:
      if (!v.isString() || !time::isTimeOfDay(v.asString())) return fail("Enter a time like 17:00");
      return R(std::optional<Value>(v));
    case Kind::boolean:
      // Besides asBool, only the exact lower-case texts "true" and "yes" count as true, and the
      // stored value is always a JSON boolean.
      return R(std::optional<Value>(Value(v.asBool() || (v.isString() && (v.asString() == "true" || v.asString() == "yes")))));
    case Kind::tags: {
      json::Array tags;
      auto add = [&](std::string_view t) {
        std::string s = trim(t);
        if (!s.empty()) tags.emplace_back(s);
      };
      // Array items that are not strings are skipped, and each kept tag is trimmed, with empty
      // ones dropped.
      if (v.isArray()) {
        for (const Value& t : v.items())
          if (t.isString()) add(t.asString());
      } else if (v.isString()) {
        std::string_view s = v.asString();
        // Splits on every comma, including the piece after the last one: "a, ,b," yields "a" and
        // "b" because add drops the blank pieces.
        for (std::size_t start = 0;;) {
          std::size_t comma = s.find(',', start);
          add(s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
          if (comma == std::string_view::npos) break;
          start = comma + 1;
        }
      }
      // When no tag is left, as for ", ,", the field is removed rather than set to an empty list.
      if (tags.empty()) return R(std::optional<Value>());
      return R(std::optional<Value>(Value(std::move(tags))));
    }
    case Kind::select:
      // The match is exact and case-sensitive against the field's options.
      if (!v.isString() || std::find(f.options.begin(), f.options.end(), v.asString()) == f.options.end())
        return fail("Choose one of " + joined(f.options, ", "));
      return R(std::optional<Value>(v));
    case Kind::relation: {
      json::Array ids;
      // A single value is wrapped in a one-item array so that one loop checks both forms.
      const json::Array one{v};
      for (const Value& id : v.isArray() ? v.items() : one) {
        const Record* r = id.isString() ? state.getRecord(id.asString()) : nullptr;
        if (!r) return fail("Linked record not found");
        // Each target must exist in the state and have a type listed in f.to; the id stored is
        // taken from the record itself.
        const std::string& type = (*r)["type"].asString();
        if (std::find(f.to.begin(), f.to.end(), type) == f.to.end())
          return fail(typeLabel(type) + " can't be a " + lower(f.label));
        ids.push_back((*r)["id"]);
      }
      // A many field keeps the ids in the given order, duplicates included, and an empty array
      // stores an empty list; a single field needs exactly one id, so an array of two is refused.
      if (f.many) return R(std::optional<Value>(Value(std::move(ids))));
      if (ids.size() != 1) return fail("Linked record not found");
      return R(std::optional<Value>(ids[0]));
    }
    case Kind::daterange: {
      // Both ends must be days, and from must not sort after to when compared as text; equal ends
      // make a one-day range, and only these two keys are kept.
      const Value& from = v["from"];
      const Value& to = v["to"];
      if (!from.isString() || !to.isString() || !time::isDay(from.asString()) || !time::isDay(to.asString()) ||
          from.asString() > to.asString())
        return fail("Enter a date range");
      return R(std::optional<Value>(Value::object({{"from", from}, {"to", to}})));
    }
    default: {
      // Other kinds store text: a non-string value is stored as its JSON text, so 5 becomes "5".
      std::string text = v.isString() ? v.asString() : json::write(v);
      std::u32string cps = unicode::decodeUtf8(text);
      // The cut falls at 10000 code points, not bytes, so a multi-byte character is never split.
      if (cps.size() > 10000) text = unicode::encodeUtf8(cps.substr(0, 10000));
      return R(std::optional<Value>(Value(text)));
    }
  }
}

Result<const Record*> findTarget(OpContext& ctx, const Value& id, const char* field) {
  // A non-string id, or one the context does not find, is reported as not found under the given
  // argument name.
  const Record* r = id.isString() ? ctx.get(id.asString()) : nullptr;
  if (!r) return codeError(ErrorCode::notFound, "Record not found", field);
  return r;
}

Out propSet(OpContext& ctx, const Value& args) {
  auto found = findTarget(ctx, args["id"], "id");
  if (!found) return found.error();
  const Record& record = **found;
  const std::string& id = record["id"].asString();
  const std::string& type = record["type"].asString();
  const std::string& key = args["key"].asString();
  // Some keys of some types change only through their own operations, and this check runs before
  // the field table is consulted.
  if (changesOnlyByOwnAction(type, key))
    return OpError{ErrorCode::forbidden, key + " changes only through its own action", key, std::nullopt};
  // Records whose time object names a source other than "orvo" are refused whatever the key.
  if (record["time"].isObject() && record["time"]["source"].isString() &&
      record["time"]["source"].asString() != "orvo")
    return OpError{ErrorCode::forbidden, "Events are read-only. Edit them in Google Calendar.", key, std::nullopt};
  const Field* field = fieldOf(type, key);
  if (!field) return OpError::invalid("Unknown property " + key, key);
  // Read-only and computed fields are forbidden, whereas unknown keys count as invalid input.
  if (field->readonly || field->kind == Kind::computed)
    return OpError{ErrorCode::forbidden, field->label + " can't be edited", key, std::nullopt};
  // A missing "value" argument reaches parseValue as null and so removes the field.
  auto parsed = parseValue(*ctx.state(), *field, args.find("value"), ctx.today());
  if (!parsed) return parsed.error();
  const Value* current = record.find(key);
  // Nothing is patched or logged when removing an absent field or when the new value is sameAs the
  // current one; sameAs compares scalars and short texts by value but long texts, lists and
  // objects by identity, so an equal list that was built anew still patches.
  if ((!*parsed && !current) || (*parsed && current && (*parsed)->sameAs(*current))) return nothing();
  // An empty optional here carries the removal that parseValue asked for.
  auto done = ctx.patch(id, {{key, *parsed}});
  if (!done) return done.error();
  // The log uses the field's label, so a field labelled "Amount" logs "Changed amount".
  ctx.log("edited", id, "Changed " + lower(field->label));
  return nothing();
}

Result<const Field*> relationOf(const Record& record, const std::string& rel) {
  const std::string& type = record["type"].asString();
  const Field* f = fieldOf(type, rel);
  // Unknown names and non-relation fields are invalid and point at the "rel" argument, while
  // read-only relations are forbidden and point at the relation's name.
  if (!f || f->kind != Kind::relation) return OpError::invalid(rel + " is not a relation of " + type, std::string("rel"));
  if (f->readonly) return OpError{ErrorCode::forbidden, f->label + " can't be edited", rel, std::nullopt};
  return f;
}

Out link(OpContext& ctx, const Value& args) {
  auto found = findTarget(ctx, args["from"], "from");
  if (!found) return found.error();
  const Record& record = **found;
  const std::string& from = record["id"].asString();
  auto field = relationOf(record, args["rel"].asString());
  if (!field) return field.error();
  const Field& f = **field;
  const Value& to = args["to"];
  // Unlike parseValue, only a single string id is accepted here; an array or an unknown id is
  // invalid input on "to".
  const Record* target = to.isString() ? ctx.get(to.asString()) : nullptr;
  if (!target) return OpError::invalid("Linked record not found", std::string("to"));
  const std::string& targetType = (*target)["type"].asString();
  if (std::find(f.to.begin(), f.to.end(), targetType) == f.to.end())
    return OpError::invalid(typeLabel(targetType) + " can't be linked as " + lower(f.label), std::string("to"));
  const Value& targetId = (*target)["id"];
  const Value& current = record[f.key];
  Value next;
  // A many field appends the id only once: linking B to [A] gives [A, B], and linking A again
  // changes nothing and logs nothing.
  if (f.many) {
    // A current value that is not an array is replaced by a fresh list.
    json::Array list = current.isArray() ? current.items() : json::Array{};
    if (std::any_of(list.begin(), list.end(), [&](const Value& v) { return v.sameAs(targetId); })) return nothing();
    list.push_back(targetId);
    next = Value(std::move(list));
  } else {
    // A single field is overwritten, so any earlier target is dropped.
    if (current.sameAs(targetId)) return nothing();
    next = targetId;
  }
  auto done = ctx.patch(from, {{f.key, next}});
  if (!done) return done.error();
  // The log names the target by its title, and a target without one gives an empty name.
  ctx.log("linked", from, "Linked " + lower(f.label) + " " + (*target)["title"].asString());
  return nothing();
}

Out unlink(OpContext& ctx, const Value& args) {
  auto found = findTarget(ctx, args["from"], "from");
  if (!found) return found.error();
  const Record& record = **found;
  const std::string& from = record["id"].asString();
  auto field = relationOf(record, args["rel"].asString());
  if (!field) return field.error();
  const Field& f = **field;
  const Value* current = record.find(f.key);
  // An absent or null relation is already unlinked, so nothing is patched or logged.
  if (!current || current->isNull()) return nothing();
  const Value* to = args.find("to");
  std::optional<Value> next;
  // With a target on a many field, every copy of that id is removed: [A, B, A] minus A gives [B];
  // removing the last one clears the field rather than storing an empty list.
  if (f.many && to && !to->isNull()) {
    json::Array kept;
    for (const Value& v : current->items())
      if (!v.sameAs(*to)) kept.push_back(v);
    // No id matched, so the record is left unchanged.
    if (kept.size() == current->size()) return nothing();
    if (!kept.empty()) next = Value(std::move(kept));
  } else if (!f.many && to && !to->isNull() && !current->sameAs(*to)) {
    // A single field holding a different id from `to` is left as it is.
    return nothing();
  }
  // An empty next clears the field. This happens for a single relation given no target or a
  // matching one, and for a many relation given no target, which drops the whole list.
  auto done = ctx.patch(from, {{f.key, next}});
  if (!done) return done.error();
  ctx.log("unlinked", from, "Removed " + lower(f.label));
  return nothing();
}

}  // namespace
}  // namespace folian::items

namespace folian::engine {

// Registers the three operations by name; an earlier entry under the same name is replaced.
void addPropsOps(ExecTable& execs) {
  execs["prop.set"] = items::propSet;
  execs["link"] = items::link;
  execs["unlink"] = items::unlink;
}

}  // namespace folian::engine
