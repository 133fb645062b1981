// The in-memory vault: an immutable snapshot of every record, body and body
// hash, replaced as a whole by each change. States are shared as
// `StatePtr`; nothing reachable from one ever changes.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "folian/json.h"
#include "folian/records/persistent.h"

namespace folian::records {

using Record = json::Value;  // always an object with a text `id`

// One step of a change: a record or a body, before and after (null: absent).
// For bodies `before` and `after` are texts or null.
struct Change {
  enum class Kind { rec, body };
  Kind kind = Kind::rec;
  std::string id;
  json::Value before;
  json::Value after;
};

json::Value changeToJson(const Change& change);

class VaultState;
using StatePtr = std::shared_ptr<const VaultState>;

class VaultState {
 public:
  // A stored record with its serialised text, written once on first use.
  struct Entry {
    std::string id;
    Record record;
    const std::string& text() const;

   private:
    friend class VaultState;
    mutable std::optional<std::string> text_;
    // Where this record's body stood when a state last looked it up.
    mutable MapHint bodyHint_;
  };
  using EntryPtr = std::shared_ptr<const Entry>;
  struct BodyEntry {
    json::Value value;  // the text, shared with the document it came from
    const std::string& text() const { return value.asString(); }
    // The text's content hash and its JSON string form, each computed once
    // on first use.
    const std::string& etag() const;
    const std::string& json() const;

   private:
    mutable std::optional<std::string> etag_;
    mutable std::optional<std::string> json_;
  };
  const BodyEntry* bodyEntry(std::string_view id) const;
  // The body of a stored record; repeated calls for the same record are
  // cheap while the bodies it was found among are unchanged.
  const BodyEntry* bodyOf(const Entry& entry) const;
  using BodyPtr = std::shared_ptr<const BodyEntry>;

  // Builds a state from records in storage order and (identifier, text)
  // pairs, computing every etag. Later duplicates of an identifier replace
  // earlier ones in place.
  static StatePtr make(const std::vector<Record>& records,
                       const std::vector<std::pair<std::string, std::string>>& bodies,
                       std::int64_t rev = 0);
  // The same with the texts as JSON strings, shared rather than copied.
  static StatePtr make(const std::vector<Record>& records,
                       const std::vector<std::pair<std::string, json::Value>>& bodies, std::int64_t rev);
  // The same with each record's identifier beside it, taking both lists over.
  static StatePtr make(std::vector<std::pair<std::string, Record>>&& records,
                       std::vector<std::pair<std::string, json::Value>>&& bodies, std::int64_t rev);

  // The record stored under exactly this identifier; nullptr for none or "".
  const Record* getRecord(std::string_view id) const;
  const EntryPtr* entry(std::string_view id) const;
  const std::string* body(std::string_view id) const;
  const std::string* etag(std::string_view id) const;
  std::int64_t rev() const { return rev_; }
  std::size_t recordCount() const { return order_.size(); }
  std::size_t bodyCount() const { return bodies_.size(); }

  // Visits the records in storage order.
  template <typename F>
  void forEachRecord(F&& f) const {
    order_.forEach([&](std::uint64_t, const EntryPtr& e) { f(e->record); });
  }
  template <typename F>
  void forEachEntry(F&& f) const {
    order_.forEach([&](std::uint64_t, const EntryPtr& e) { f(*e); });
  }

  // The epoch of this state's records map and the number of record changes
  // per type applied since it was built.
  std::uint64_t epoch() const { return epoch_; }
  std::size_t typeChanges(std::string_view type) const;

  // How many records list alias identifiers (`ids`): when none do, an
  // identifier that names no record names nothing, without a walk.
  std::size_t aliasHolders() const { return aliasHolders_; }

  // A number no other state of this process carries, and the states this
  // one was derived from by applyChanges, nearest first, each with the
  // identifiers of the records changed since (sorted, without repeats).
  // Derived data can follow those few records from a copy kept for an
  // earlier state instead of being computed afresh; the list stops where the
  // changes grow past kOriginChanges, and a built state has none.
  struct Origin {
    std::uint64_t serial = 0;
    std::shared_ptr<const std::vector<std::string>> changed;
  };
  static constexpr std::size_t kOrigins = 8;
  static constexpr std::size_t kOriginChanges = 256;
  std::uint64_t serial() const { return serial_; }
  const std::vector<Origin>& origins() const { return origins_; }

  // The per-state cache of derived data: `compute` runs on the first request
  // for `name`; later requests on the same state return the cached value.
  template <typename T>
  const T& memo(std::string_view name, const std::function<T()>& compute) const {
    auto it = memo_.find(std::string(name));
    if (it == memo_.end()) it = memo_.emplace(std::string(name), std::any(compute())).first;
    return *std::any_cast<T>(&it->second);
  }

 private:
  friend StatePtr applyChanges(const StatePtr&, const std::vector<Change>&, std::optional<std::int64_t>);

  ChunkedList<EntryPtr> order_;
  PersistentMap<std::uint64_t> seqOf_;
  PersistentMap<BodyPtr> bodies_;
  std::int64_t rev_ = 0;
  std::uint64_t epoch_ = 0;
  std::shared_ptr<const std::unordered_map<std::string, std::size_t>> typeCounts_;
  std::size_t aliasHolders_ = 0;
  static std::uint64_t nextSerial();
  std::uint64_t serial_ = nextSerial();
  std::vector<Origin> origins_;
  mutable std::unordered_map<std::string, std::any> memo_;
};

// Applies changes to a new state; only the maps they touch are copied. A
// record change with a record sets it (appended when new), with null deletes
// it; a body change with text sets the text and its etag, with null deletes
// both. The new `rev` is `rev`, else the old one plus one; an empty change
// list without a revision returns `state` itself.
StatePtr applyChanges(const StatePtr& state, const std::vector<Change>& changes,
                      std::optional<std::int64_t> rev = std::nullopt);

// "<epoch>:<count>.<count>…" over the given types: changes exactly when a
// record of one of them changed.
std::string versionKey(const VaultState& state, const std::vector<std::string>& types);

}  // namespace folian::records
