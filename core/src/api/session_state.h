// What one engine session keeps between requests.
#pragma once

#include <optional>

#include "folian/json.h"
#include "folian/records/state.h"

namespace folian::api {

struct SessionState {
  // The loaded vault: its state, and the document's other parts (activity,
  // meta, prefs, notebook) in their stored order. Null before a load.
  records::StatePtr state;
  json::Value rest;

  bool loaded() const { return state != nullptr; }
};

}  // namespace folian::api
