// Commands of list pages' filter bars: the field table, edits of the filter
// text (the front end never writes filter text itself), and the readers of
// what the owner types into the bar's dialogs.
#include "api/commands.h"
#include "api/session_state.h"
#include "folian/time/dates.h"
#include "lists/filter.h"
#include "lists/todo_fields.h"

namespace folian::api {
namespace {

using json::Value;
using lists::Clause;
using lists::Filter;

Result<std::string> listField(const Value& req) {
  auto list = Args(req).string("list");
  if (!list) return list.error();
  if (*list != "todos") return fieldError("list", "todos");
  return *list;
}

// "today" must pass time::isDay, unlike the library commands, which take it unchecked.
Result<std::string> todayField(const Value& req) {
  auto today = Args(req).string("today");
  if (!today) return today.error();
  if (!time::isDay(*today)) return fieldError("today", "a day (YYYY-MM-DD)");
  return *today;
}

// Keeps the options in their given order, as value/label pairs.
Value optionsJson(const std::vector<lists::Option>& options) {
  json::Array out;
  out.reserve(options.size());
  for (const lists::Option& o : options)
    out.push_back(Value::object({{"value", o.value}, {"label", o.label}}));
  return Value(std::move(out));
}

// {"cmd":"list.fields","list":"todos","today":D} →
// {"fields":[{"key","label","kind","options"?,"sort","group"}…],
//  "presets":[{"value","label","hint"}…]} (hint "" for a one-day span)
Result<Answer> fieldsCmd(const Value& req, SessionState& session) {
  // Validation runs in the order list, today, then loaded vault.
  auto list = listField(req);
  if (!list) return list.error();
  auto today = todayField(req);
  if (!today) return today.error();
  if (!session.loaded()) return notLoaded();
  json::Array fields;
  for (const lists::Field& f : lists::todoFields(*session.state)) {
    json::Members m{{"key", f.key}, {"label", f.label}, {"kind", lists::kindName(f.kind)}};
    // Only select, ref and multi fields carry "options"; fields of every other kind omit the key.
    if (f.kind == lists::Kind::select || f.kind == lists::Kind::ref || f.kind == lists::Kind::multi)
      m.emplace_back("options", optionsJson(f.options));
    m.emplace_back("sort", f.sort);
    m.emplace_back("group", f.group);
    fields.push_back(Value(std::move(m)));
  }
  json::Array presets;
  for (const lists::Preset& p : lists::kDatePresets) {
    // When presetSpan gives no span for a preset, its hint is also the empty string.
    auto span = lists::presetSpan(p.key, *today);
    presets.push_back(Value::object({{"value", p.key},
                                     {"label", p.label},
                                     {"hint", span ? lists::spanHint(*span) : std::string()}}));
  }
  return Answer(
      Fields{{"fields", Value(std::move(fields))}, {"presets", Value(std::move(presets))}});
}

// Returns the first valid clause with the key; invalid clauses are skipped. The pointer aims into
// filter.clauses, so it is no longer usable after a push_back or erase on that vector.
Clause* firstOf(Filter& filter, std::string_view key) {
  for (Clause& c : filter.clauses)
    if (c.valid && c.key == key) return &c;
  return nullptr;
}

// An empty array is accepted; one non-string element rejects the whole list.
Result<std::vector<std::string>> valuesField(const Value& edit) {
  const Value* v = edit.find("values");
  if (!v || !v->isArray()) return fieldError("values", "a list of texts");
  std::vector<std::string> out;
  for (const Value& e : v->items()) {
    if (!e.isString()) return fieldError("values", "a list of texts");
    out.push_back(e.asString());
  }
  return out;
}

// {"cmd":"list.filter.edit","list":"todos","f":TEXT,"today":D,"edit":E} → {"f":TEXT}
// E is one of
//   {"op":"toggle","key":K,"value":V}  adds or removes V in K's clause (a new
//                                      clause when there is none; none left removes it)
//   {"op":"flip","key":K}              negates K's clause
//   {"op":"set","key":K,"values":[…],"negated"?}  replaces K's clause; no values remove it
//   {"op":"remove","index":N}          removes the N-th clause (any, when the filter is too long)
//   {"op":"quick","index":N}           presses the N-th quick filter
Result<Answer> editCmd(const Value& req, SessionState& session) {
  auto list = listField(req);
  if (!list) return list.error();
  auto text = Args(req).string("f");
  if (!text) return text.error();
  auto today = todayField(req);
  if (!today) return today.error();
  const Value* edit = req.find("edit");
  if (!edit || !edit->isObject()) return fieldError("edit", "an edit");
  auto op = Args(*edit).string("op");
  if (!op) return op.error();
  if (!session.loaded()) return notLoaded();
  lists::Fields fields = lists::todoFields(*session.state);
  // The edit works on the parsed clauses. writeFilter then rewrites the whole text, so the answer
  // is always regenerated text and never the input echoed back.
  Filter filter = lists::parseFilter(*text, fields, *today);
  // Captures filter by reference, so it writes whatever edits were made before it is called.
  auto answer = [&] { return Answer(Fields{{"f", lists::writeFilter(filter.clauses)}}); };

  if (*op == "remove" || *op == "quick") {
    auto index = Args(*edit).number("index");
    if (!index) return index.error();
    if (*op == "quick") {
      // Bounds are checked against the number of entries in kTodoQuickFilters before the index is
      // cast to int.
      if (*index < 0 || *index >= static_cast<double>(std::size(lists::kTodoQuickFilters)))
        return fieldError("index", "the place of a quick filter");
      return Answer(Fields{{"f", lists::pressQuick(filter, static_cast<int>(*index))}});
    }
    // When the filter is too long, any remove clears the whole text, without looking at the index.
    if (filter.tooLong) return Answer(Fields{{"f", std::string()}});
    // The index counts all parsed clauses, invalid ones included: with 3 clauses, 0 to 2 are
    // accepted and 3 is rejected.
    if (*index < 0 || *index >= static_cast<double>(filter.clauses.size()))
      return fieldError("index", "the place of a clause");
    filter.clauses.erase(filter.clauses.begin() + static_cast<std::ptrdiff_t>(*index));
    return answer();
  }
  auto key = Args(*edit).string("key");
  if (!key) return key.error();
  // An unknown key is reported as invalid under the "key" field.
  if (!lists::findField(fields, *key))
    return OpError::invalid("Unknown field " + *key, std::string("key"));
  // Toggle, flip and set all act on this first matching clause only.
  Clause* clause = firstOf(filter, *key);
  if (*op == "toggle") {
    auto value = Args(*edit).string("value");
    if (!value) return value.error();
    // With no clause for the key, a new non-negated clause holding just this value is appended.
    if (!clause) {
      filter.clauses.push_back(lists::makeClause(*key, false, {*value}));
    } else {
      auto& values = clause->values;
      // Removes the value when present and appends it otherwise: values {a,b} toggled with b
      // become {a}; toggling a then empties the clause, and the clause is removed.
      auto at = std::find(values.begin(), values.end(), *value);
      if (at == values.end())
        values.push_back(*value);
      else
        values.erase(at);
      if (values.empty())
        filter.clauses.erase(filter.clauses.begin() + (clause - filter.clauses.data()));
    }
    return answer();
  }
  if (*op == "flip") {
    // With no clause for the key, nothing changes, but the text is still rewritten from the parsed
    // clauses.
    if (clause) clause->negated = !clause->negated;
    return answer();
  }
  if (*op == "set") {
    auto values = valuesField(*edit);
    if (!values) return values.error();
    const Value* negated = edit->find("negated");
    // Negation is set only by a boolean true; an absent or non-boolean "negated" means not
    // negated.
    Clause made =
        lists::makeClause(*key, negated && negated->isBool() && negated->asBool(), *values);
    // With no clause and some values, a clause is appended. With a clause and no values, the
    // clause is removed. With a clause and values, it is replaced in place, keeping its position.
    // With no clause and no values, nothing changes.
    if (!clause && !values->empty())
      filter.clauses.push_back(std::move(made));
    else if (clause && values->empty())
      filter.clauses.erase(filter.clauses.begin() + (clause - filter.clauses.data()));
    else if (clause)
      *clause = std::move(made);
    return answer();
  }
  // Any other op, including a missing match after the checks above, lands here.
  return fieldError("op", "one of toggle, flip, set, remove, quick");
}

// {"cmd":"list.between","text":T,"today":D} → {"value":"D1..D2"}, or invalid
// with the message the dialog shows again (field "text").
Result<Answer> betweenCmd(const Value& req, SessionState&) {
  // Needs no loaded vault. A text readBetween cannot read returns its error message as an invalid
  // error on "text".
  auto text = Args(req).string("text");
  if (!text) return text.error();
  auto today = todayField(req);
  if (!today) return today.error();
  lists::BetweenResult read = lists::readBetween(*text, *today);
  if (!read.value) return OpError::invalid(read.error, std::string("text"));
  return Answer(Fields{{"value", *read.value}});
}

// {"cmd":"list.amount","text":T,"money":bool?} → {"value":V or null}: the
// filter value of a number or money field's dialog; null when unreadable.
Result<Answer> amountCmd(const Value& req, SessionState&) {
  auto text = Args(req).string("text");
  if (!text) return text.error();
  const Value* money = req.find("money");
  // Money reading applies only when "money" is a boolean true.
  auto value = lists::readAmount(*text, money && money->isBool() && money->asBool());
  // Null when readAmount returns nothing.
  return Answer(Fields{{"value", value ? Value(*value) : Value()}});
}

// {"cmd":"list.match","kind":K,"clause":C,"value":V,"today":D} →
// {"valid":bool,"match":bool}: one clause of a field of kind K (named by the
// clause's key) against a record's value, as every list page matches it.
Result<Answer> matchCmd(const Value& req, SessionState&) {
  auto kind = Args(req).string("kind");
  if (!kind) return kind.error();
  auto clauseText = Args(req).string("clause");
  if (!clauseText) return clauseText.error();
  auto value = Args(req).any("value");
  if (!value) return value.error();
  auto today = todayField(req);
  if (!today) return today.error();
  // Builds a one-field table from the kind and the clause's key, so matching needs no loaded
  // vault.
  lists::Field field;
  bool known = false;
  for (lists::Kind k :
       {lists::Kind::select, lists::Kind::ref, lists::Kind::multi, lists::Kind::date,
        lists::Kind::number, lists::Kind::money, lists::Kind::boolean, lists::Kind::text})
    if (lists::kindName(k) == *kind) {
      field.kind = k;
      known = true;
    }
  // The kind text must equal kindName of one of the eight listed kinds.
  if (!known)
    return fieldError("kind", "one of select, ref, multi, date, number, money, bool, text");
  // The key is the text before the first ':', minus one leading '-': "-status:done" gives
  // "status", and text without a colon is used whole.
  std::string_view key = *clauseText;
  key = key.substr(0, key.find(':'));
  if (key.starts_with("-")) key.remove_prefix(1);
  field.key = std::string(key);
  field.label = field.key;
  Filter filter = lists::parseFilter(*clauseText, {field}, *today);
  auto applying = filter.applying();
  // Valid only when parsing yields exactly one applying clause; otherwise both "valid" and "match"
  // are false.
  bool valid = applying.size() == 1;
  bool hit = valid && lists::matches(*applying[0], field, *value, *today);
  return Answer(Fields{{"valid", valid}, {"match", hit}});
}

}  // namespace

// Registers the filter-bar handlers.
void addListCommands(CommandTable& t) {
  t.push_back({"list.fields", fieldsCmd});
  t.push_back({"list.filter.edit", editCmd});
  t.push_back({"list.between", betweenCmd});
  t.push_back({"list.amount", amountCmd});
  t.push_back({"list.match", matchCmd});
}

}  // namespace folian::api
