// What one engine session keeps between requests.
#pragma once

#include <deque>
#include <memory>
#include <optional>

#include "documents/library.h"
#include "folian/engine/engine.h"
#include "folian/json.h"
#include "folian/records/state.h"
#include "folian/vault/envelope.h"

namespace folian::api {

struct SessionState {
  // The loaded vault: its state, and the document's other parts (activity,
  // meta, prefs, notebook) in their stored order. Null before a load.
  records::StatePtr state;
  json::Value rest;

  // The last undoable results, oldest first, for undo and redo.
  static constexpr std::size_t kJournalSize = 256;
  std::deque<engine::OpResult> journal;

  // A prepared operation waiting for its save: adopted by op.commit,
  // dropped by op.discard or by the next op.prepare. A preference save
  // (`prefsOnly`, an empty result) is adopted by prefs.commit instead.
  struct Pending {
    records::StatePtr state;
    json::Value rest;
    engine::OpResult result;
    bool prefsOnly = false;
  };
  std::optional<Pending> pending;

  // Whether the last document load replaced no state, or one of another
  // revision, other records or other bodies.
  bool loadChanged = false;

  // The last envelope that passed its checks, its bytes decoded, until the
  // next envelope is checked.
  std::optional<vault::Envelope> envelope;

  // The documents library's search texts, reused across states while a
  // document is unchanged.
  std::shared_ptr<documents::SearchTextCache> librarySearch = std::make_shared<documents::SearchTextCache>();

  bool loaded() const { return state != nullptr; }
};

}  // namespace folian::api
