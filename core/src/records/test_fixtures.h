// Helpers for tests that build records and states from JSON text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folian/json.h"
#include "folian/records/state.h"

namespace folian::records::testing {

inline json::Value parseOrDie(const std::string& text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << text << ": " << (v.ok() ? "" : v.error().message);
  return v.ok() ? *v : json::Value();
}

// A record with the common fields filled in; `fields` is the rest of the
// object's text, e.g. R"("title":"Plan","folder":"folder:x")".
inline json::Value rec(const std::string& id, const std::string& type, const std::string& fields = "",
                       const std::string& created = "2026-01-01T00:00:00") {
  std::string slug = id.substr(id.find(':') + 1);
  std::string text = R"({"id":")" + id + R"(","type":")" + type + R"(","slug":")" + slug +
                     R"(","aliases":[],"archived":null,"created":")" + created +
                     R"(","createdBy":"manual","updated":")" + created + R"(","updatedBy":"manual")";
  if (!fields.empty()) text += "," + fields;
  return parseOrDie(text + "}");
}

inline StatePtr stateOf(const std::vector<json::Value>& records,
                        const std::vector<std::pair<std::string, std::string>>& bodies = {}) {
  return VaultState::make(records, bodies, 0);
}

}  // namespace folian::records::testing
