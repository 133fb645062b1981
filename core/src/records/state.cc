/*
 * Builds and updates VaultState, a snapshot of records and bodies. make() builds a fresh state
 * with a new epoch. applyChanges() derives a new state from an old one and a list of changes,
 * starting from the old state's maps and lists and only reading the old state. Each record has a
 * sequence number, its position in order_, found through seqOf_. Per-type change counts feed
 * versionKey, and origins_ record which record ids changed since recent earlier states.
 */
#include "folian/records/state.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "folian/records/hash.h"
#include "folian/records/ids.h"
#include "folian/records/model.h"

namespace folian::records {
namespace {

std::uint64_t freshEpoch() {
  // Shared by every call, so each state made by make() gets an epoch no earlier state in the
  // process has had; versionKey depends on this.
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

VaultState::EntryPtr makeEntry(const Record& record) {
  auto e = std::make_shared<VaultState::Entry>();
  e->id = record["id"].asString();
  e->record = record;
  return e;
}

VaultState::EntryPtr makeEntry(std::string id, Record record) {
  auto e = std::make_shared<VaultState::Entry>();
  e->id = std::move(id);
  e->record = std::move(record);
  return e;
}

VaultState::BodyPtr makeBody(json::Value text) {
  auto b = std::make_shared<VaultState::BodyEntry>();
  b->value = std::move(text);
  return b;
}

}  // namespace

json::Value changeToJson(const Change& c) {
  return json::Value::object({{"kind", c.kind == Change::Kind::rec ? "rec" : "body"},
                              {"id", c.id},
                              {"before", c.before},
                              {"after", c.after}});
}

const std::string& VaultState::Entry::text() const {
  // Serialized on first use, then cached.
  if (!text_) text_ = json::write(record);
  return *text_;
}

const std::string& VaultState::BodyEntry::etag() const {
  if (!etag_) etag_ = blobHash(text());
  return *etag_;
}

const std::string& VaultState::BodyEntry::json() const {
  if (!json_) json_ = json::write(value);
  return *json_;
}

const VaultState::BodyEntry* VaultState::bodyEntry(std::string_view id) const {
  const BodyPtr* b = bodies_.find(id);
  return b ? b->get() : nullptr;
}

const VaultState::BodyEntry* VaultState::bodyOf(const Entry& entry) const {
  const BodyPtr* b = bodies_.find(entry.id, entry.bodyHint_);
  return b ? b->get() : nullptr;
}

StatePtr VaultState::make(const std::vector<Record>& records,
                          const std::vector<std::pair<std::string, std::string>>& bodies,
                          std::int64_t rev) {
  std::vector<std::pair<std::string, json::Value>> shared;
  shared.reserve(bodies.size());
  // Plain body texts become JSON string values before taking the shared path.
  for (const auto& [id, text] : bodies) shared.emplace_back(id, json::Value(text));
  return make(records, shared, rev);
}

StatePtr VaultState::make(const std::vector<Record>& records,
                          const std::vector<std::pair<std::string, json::Value>>& bodies,
                          std::int64_t rev) {
  std::vector<std::pair<std::string, Record>> withIds;
  withIds.reserve(records.size());
  // Each record's id is read from its "id" member.
  for (const Record& r : records) withIds.emplace_back(r["id"].asString(), r);
  return make(std::move(withIds), std::vector<std::pair<std::string, json::Value>>(bodies), rev);
}

StatePtr VaultState::make(std::vector<std::pair<std::string, Record>>&& records,
                          std::vector<std::pair<std::string, json::Value>>&& bodies, std::int64_t rev) {
  auto s = std::make_shared<VaultState>();
  PersistentMap<std::uint64_t>::Base seqs;
  seqs.reserve(records.size());
  std::vector<EntryPtr> entries;
  entries.reserve(records.size());
  for (auto& [id, record] : records) {
    EntryPtr e = makeEntry(std::move(id), std::move(record));
    // A repeated id keeps its first position but takes the later record. For ids [a, b, a] the
    // state holds two entries, and a's entry is the last record given.
    auto [at, added] = seqs.try_emplace(e->id, entries.size());
    if (added)
      entries.push_back(std::move(e));
    else
      entries[at->second] = std::move(e);
  }
  // aliasHolders_ counts records that have an "ids" member; applyChanges keeps it up to date.
  for (const EntryPtr& e : entries)
    if (e->record.find("ids")) ++s->aliasHolders_;
  s->order_ = ChunkedList<EntryPtr>(std::move(entries));  // sequence numbers are the positions
  s->seqOf_ = PersistentMap<std::uint64_t>(std::move(seqs));
  PersistentMap<BodyPtr>::Base bodyMap;
  bodyMap.reserve(bodies.size());
  // A repeated body id keeps the last text given.
  for (auto& [id, text] : bodies) bodyMap.insert_or_assign(std::move(id), makeBody(std::move(text)));
  s->bodies_ = PersistentMap<BodyPtr>(std::move(bodyMap));
  s->rev_ = rev;
  s->epoch_ = freshEpoch();
  // Change counts start empty, so typeChanges is 0 for every type in a freshly made state.
  s->typeCounts_ = std::make_shared<const std::unordered_map<std::string, std::size_t>>();
  return s;
}

const VaultState::EntryPtr* VaultState::entry(std::string_view id) const {
  if (id.empty()) return nullptr;
  // A record removed by applyChanges loses its seqOf_ entry, so it answers null just like an
  // unknown id.
  const std::uint64_t* seq = seqOf_.find(id);
  return seq ? order_.find(*seq) : nullptr;
}

const Record* VaultState::getRecord(std::string_view id) const {
  const EntryPtr* e = entry(id);
  return e ? &(*e)->record : nullptr;
}

const std::string* VaultState::body(std::string_view id) const {
  const BodyPtr* b = bodies_.find(id);
  return b ? &(*b)->text() : nullptr;
}

const std::string* VaultState::etag(std::string_view id) const {
  const BodyPtr* b = bodies_.find(id);
  return b ? &(*b)->etag() : nullptr;
}

std::size_t VaultState::typeChanges(std::string_view type) const {
  auto it = typeCounts_->find(std::string(type));
  return it == typeCounts_->end() ? 0 : it->second;
}

std::uint64_t VaultState::nextSerial() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}

StatePtr applyChanges(const StatePtr& state, const std::vector<Change>& changes,
                      std::optional<std::int64_t> rev) {
  // With nothing to apply and no revision given, the same state is returned and no new snapshot is
  // made.
  if (changes.empty() && !rev) return state;
  auto s = std::make_shared<VaultState>();
  s->order_ = state->order_;
  s->seqOf_ = state->seqOf_;
  s->bodies_ = state->bodies_;
  s->epoch_ = state->epoch_;
  s->typeCounts_ = state->typeCounts_;
  s->aliasHolders_ = state->aliasHolders_;
  // counts stays null until the first record change, then copies the old counts once, so the
  // previous state's counts are never written.
  std::shared_ptr<std::unordered_map<std::string, std::size_t>> counts;
  for (const Change& c : changes) {
    if (c.kind == Change::Kind::body) {
      if (c.after.isString())
        s->bodies_ = s->bodies_.set(c.id, makeBody(c.after));
      else
        s->bodies_ = s->bodies_.erase(c.id);
      continue;
    }
    if (!counts) counts = std::make_shared<std::unordered_map<std::string, std::size_t>>(*s->typeCounts_);
    // A deletion has no object after, so its type is taken from before.
    ++(*counts)[recordType(c.after.isObject() ? c.after : c.before)];
    const std::uint64_t* seq = s->seqOf_.find(c.id);
    // The alias count drops for the stored record and rises for the new one, so a record that
    // keeps its "ids" member leaves the count unchanged.
    if (seq)
      if (const VaultState::EntryPtr* stored = s->order_.find(*seq); stored && (*stored)->record.find("ids")) --s->aliasHolders_;
    if (c.after.isObject() && c.after.find("ids")) ++s->aliasHolders_;
    if (c.after.isObject()) {
      if (seq) {
        s->order_ = s->order_.replace(*seq, makeEntry(c.after));
      } else {
        // The new id gets order_.nextSeq(), read before the append that fills that position.
        s->seqOf_ = s->seqOf_.set(c.id, s->order_.nextSeq());
        s->order_ = s->order_.append(makeEntry(c.after));
      }
    } else if (seq) {
      s->order_ = s->order_.replace(*seq, std::nullopt);
      s->seqOf_ = s->seqOf_.erase(c.id);
    }
  }
  if (counts) s->typeCounts_ = std::move(counts);
  // Without an explicit revision, the new revision is the old one plus one.
  s->rev_ = rev ? *rev : state->rev_ + 1;

  std::vector<std::string> ids;
  for (const Change& c : changes)
    if (c.kind == Change::Kind::rec) ids.push_back(c.id);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  // If more distinct record ids changed than kOriginChanges, the new state records no origins at
  // all.
  if (ids.size() <= VaultState::kOriginChanges) {
    s->origins_.push_back({state->serial_, std::make_shared<const std::vector<std::string>>(ids)});
    // Each earlier origin of the old state is extended by this change set. Example: A (serial 5)
    // to B changing {x} gives B [(5,{x})]; B (serial 6) to C changing {y} gives C [(6,{y}),
    // (5,{x,y})]. The list stops at kOrigins entries or at the first union larger than
    // kOriginChanges.
    for (const VaultState::Origin& o : state->origins_) {
      if (s->origins_.size() >= VaultState::kOrigins) break;
      std::vector<std::string> merged;
      std::set_union(o.changed->begin(), o.changed->end(), ids.begin(), ids.end(),
                     std::back_inserter(merged));
      if (merged.size() > VaultState::kOriginChanges) break;
      s->origins_.push_back(
          {o.serial, std::make_shared<const std::vector<std::string>>(std::move(merged))});
    }
  }
  return s;
}

std::string versionKey(const VaultState& state, const std::vector<std::string>& types) {
  // Example: epoch 7 with types {"topic", "person"} changed 3 and 0 times gives "7:3.0". The key
  // changes when a listed type changes or when the state is rebuilt by make().
  std::string key = std::to_string(state.epoch()) + ":";
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (i) key += '.';
    key += std::to_string(state.typeChanges(types[i]));
  }
  return key;
}

}  // namespace folian::records
