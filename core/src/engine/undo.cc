// Undo and redo as three-way merges: a field is moved from its expected
// value to its target only while it still holds the expected value, so
// edits made since the transaction survive.
#include <algorithm>

#include "folian/engine/engine.h"

namespace folian::engine {
namespace {

using json::Value;

// These keys' object values are merged member by member; reminders are merged on their own, by
// entry key.
bool isFacet(std::string_view key) { return key == "task" || key == "time" || key == "body" || key == "links"; }

// Merges the members of one structure; returns the merged value, or nullopt
// to remove it.
Value mergeFields(const Value& expected, const Value& target, const Value& current, int& skipped) {
  // Starting from current keeps the members this change never touched, and their order. The keys
  // visited are expected's members, then target's members that expected lacks.
  json::Members out = current.members();
  std::vector<std::string> keys;
  for (const auto& [k, v] : expected.members()) keys.push_back(k);
  for (const auto& [k, v] : target.members())
    if (!expected.find(k)) keys.push_back(k);
  for (const std::string& k : keys) {
    const Value* e = expected.find(k);
    const Value* t = target.find(k);
    // A key equal on both sides, or absent from both, was not part of the change.
    if ((e && t && json::deepEqual(*e, *t)) || (!e && !t)) continue;
    const Value* c = current.find(k);
    // The member is moved only when current still holds the expected value, with absent counting
    // as a value; otherwise skipped counts it.
    bool matches = (!e && !c) || (e && c && json::deepEqual(*e, *c));
    if (!matches) {
      ++skipped;
      continue;
    }
    auto it = std::find_if(out.begin(), out.end(), [&](const json::Member& m) { return m.first == k; });
    if (!t) {
      if (it != out.end()) out.erase(it);
    } else if (it != out.end()) {
      it->second = *t;
    } else {
      out.emplace_back(k, *t);
    }
  }
  return Value(std::move(out));
}

// Returns the first entry whose "key" equals key, or nullptr.
const Value* byKey(const json::Array& list, const std::string& key) {
  for (const Value& e : list)
    if (e["key"].asString() == key) return &e;
  return nullptr;
}

// Reminder lists merge entry by entry, matched by `key`; an empty result
// removes the field (nullopt).
std::optional<Value> mergeReminders(const Value& expected, const Value& target, const Value& current,
                                    int& skipped) {
  const json::Array& e = expected.items();
  const json::Array& t = target.items();
  // Edits run on a copy of the current list, so entries the transaction never touched keep their
  // place.
  json::Array out = current.items();
  std::vector<std::string> keys;
  for (const Value& x : e) keys.push_back(x["key"].asString());
  for (const Value& x : t)
    if (!byKey(e, x["key"].asString())) keys.push_back(x["key"].asString());
  for (const std::string& k : keys) {
    const Value* ev = byKey(e, k);
    const Value* tv = byKey(t, k);
    const Value* cv = byKey(out, k);
    if (ev && tv && json::deepEqual(*ev, *tv)) continue;
    if (ev && !tv) {  // the target removes it
      if (cv && json::deepEqual(*cv, *ev)) {
        out.erase(std::find_if(out.begin(), out.end(), [&](const Value& x) { return x["key"].asString() == k; }));
      } else {
        ++skipped;
      }
    } else if (!ev && tv) {  // the target adds it
      if (!cv) out.push_back(*tv);
      else ++skipped;
    } else if (!cv) {
      ++skipped;
    } else {
      // The entry changed in both directions, so its fields are merged and the result replaces
      // every current entry with that key.
      Value merged = mergeFields(*ev, *tv, *cv, skipped);
      for (Value& x : out)
        if (x["key"].asString() == k) x = merged;
    }
  }
  // Returning nullopt makes withMember drop the field rather than store an empty list.
  if (out.empty()) return std::nullopt;
  return Value(std::move(out));
}

}  // namespace

// When undo is true the expected value is each change's after and the target is its before; for
// redo they swap. The returned changes take current toward the target, and skipped counts the
// fields and records left alone because they were edited since.
Reversal reverseChanges(const OpResult& earlier, const records::VaultState& current, const std::string& now,
                        const std::string& label, bool undo) {
  Reversal out;
  for (const Change& c : earlier.changes) {
    const Value& expected = undo ? c.after : c.before;
    const Value& target = undo ? c.before : c.after;
    // A body is compared as a whole string, and a missing body reads as null. A body edited since
    // is skipped, and one already at the target emits nothing.
    if (c.kind == Change::Kind::body) {
      const std::string* body = current.body(c.id);
      Value now = body ? Value(*body) : Value();
      if (json::deepEqual(now, expected)) {
        if (!json::deepEqual(now, target)) out.changes.push_back(Change{Change::Kind::body, c.id, now, target});
      } else {
        ++out.skipped;
      }
      continue;
    }
    const records::Record* cur = current.getRecord(c.id);
    // A null expected value means the record was missing at that side. Undoing a deletion
    // recreates it only if the id is still free, and a record found there is skipped.
    if (expected.isNull()) {
      if (target.isObject() && !cur) out.changes.push_back(Change{Change::Kind::rec, c.id, Value(), target});
      else if (target.isNull() && cur) out.changes.push_back(Change{Change::Kind::rec, c.id, *cur, Value()});
      else if (target.isObject() && cur) ++out.skipped;
      continue;
    }
    // When the target is null, as when undoing a creation, the record is removed if it exists,
    // without comparing it to the expected value.
    if (target.isNull()) {
      if (cur) out.changes.push_back(Change{Change::Kind::rec, c.id, *cur, Value()});
      continue;
    }
    if (!cur) {
      ++out.skipped;
      continue;
    }
    Value next = *cur;
    std::vector<std::string> keys;
    for (const auto& [k, v] : expected.members()) keys.push_back(k);
    for (const auto& [k, v] : target.members())
      if (!expected.find(k)) keys.push_back(k);
    for (const std::string& k : keys) {
      // Timestamps are not reverted; a record that changes is stamped again below.
      if (k == "updated" || k == "updatedBy") continue;
      const Value* e = expected.find(k);
      const Value* t = target.find(k);
      if ((e && t && json::deepEqual(*e, *t)) || (!e && !t)) continue;
      const Value* now = next.find(k);
      // A facet that is an object on all three sides is merged member by member, so edits made
      // since to its other members survive.
      if (isFacet(k) && e && t && now && e->isObject() && t->isObject() && now->isObject()) {
        next = json::withMember(next, k, mergeFields(*e, *t, *now, out.skipped));
        continue;
      }
      auto listOrEmpty = [](const Value* v) { return !v || v->isArray(); };
      // Reminders take the list merge when each side is a list or absent, and at least one of
      // expected and target has a value.
      if (k == "reminders" && listOrEmpty(e) && listOrEmpty(t) && listOrEmpty(now) && (e || t)) {
        Value empty(json::Array{});
        next = json::withMember(next, k, mergeReminders(e ? *e : empty, t ? *t : empty, now ? *now : empty, out.skipped));
        continue;
      }
      // Example: undoing a title change from "A" to "B" sets "A" only while the title is still
      // "B". If it was renamed "C" since, the key is skipped.
      bool matches = (!e && !now) || (e && now && json::deepEqual(*e, *now));
      if (!matches) {
        ++out.skipped;
        continue;
      }
      // An absent target removes the member.
      next = json::withMember(next, k, t ? std::optional<Value>(*t) : std::nullopt);
    }
    // Only a record that actually differs emits a change, stamped with now and the label.
    if (!json::deepEqual(next, *cur)) {
      next = json::withMember(json::withMember(next, "updated", Value(now)), "updatedBy", Value(label));
      out.changes.push_back(Change{Change::Kind::rec, c.id, *cur, next});
    }
  }
  return out;
}

}  // namespace folian::engine
