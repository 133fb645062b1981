/*
 * Checks that body.set, run through the default registry, rejects exactly the texts longer than
 * kMaxBodyLength UTF-16 units. It also checks that every text it accepts still passes document
 * validation once the state is written out. A helper builds and runs one call. The test walks a
 * table of boundary cases and, for each accepted one, writes, reparses and validates the whole
 * stored document.
 */
#include <gtest/gtest.h>

#include "folian/engine/engine.h"
#include "folian/records/document.h"
#include "records/test_fixtures.h"

namespace folian::documents {
namespace {

using engine::Actor;
using engine::Env;
using engine::OpCall;
using records::testing::rec;
using records::testing::stateOf;

// Runs one body.set on item:n with a fixed timestamp and a default actor, and returns the engine's
// result with the new state.
Result<engine::Executed> bodySet(const records::StatePtr& state, const std::string& text) {
  json::Value args = json::Value::object({{"id", "item:n"}, {"body", text}});
  OpCall call{"tx", "body.set", args, "2026-12-15T09:30:00", Actor{}};
  Env env{call.at, call.actor, nullptr};
  return engine::execOp(engine::defaultRegistry(), state, call, env);
}

// A text the editor accepts must be one the vault can still save: the limit
// of an edit is the stored document's, counted in UTF-16 units.
TEST(BodySet, AcceptsExactlyWhatTheStoredVaultAccepts) {
  records::StatePtr s = stateOf({rec("folder:notes", "folder", R"("title":"Vault","tree":"notes","parent":null,"dir":"inbox","locked":true,"role":"inbox")"),
                                 rec("item:n", "item", R"("title":"N","body":{"folder":"folder:notes"})")});
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  // With L as the limit, the cases run as follows. L letters pass and L+1 fail. L-2 letters plus
  // the emoji make L units and pass, while L-1 letters plus the emoji make L+1 and fail. L-1
  // letters plus the two-byte č make L units in L+1 bytes and still pass, so bytes are not what is
  // counted.
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      {std::string(records::kMaxBodyLength, 'a'), true},
      {std::string(records::kMaxBodyLength + 1, 'a'), false},
      {std::string(records::kMaxBodyLength - 2, 'a') + emoji, true},
      {std::string(records::kMaxBodyLength - 1, 'a') + emoji, false},
      {std::string(records::kMaxBodyLength - 1, 'a') + "\xC4\x8D", true},  // more bytes than units
  };
  for (const Case& c : cases) {
    auto r = bodySet(s, c.text);
    if (!c.accepted) {
      ASSERT_FALSE(r.ok()) << c.text.size();
      EXPECT_EQ(r.error().code, ErrorCode::invalid);
      // A rejection must come with the invalid code, this fixed message and the body field, so the
      // caller can point at the field.
      EXPECT_EQ(r.error().message, "A page is limited to 500,000 characters");
      EXPECT_EQ(r.error().field, std::optional<std::string>("body"));
      continue;
    }
    ASSERT_TRUE(r.ok()) << c.text.size() << ": " << r.error().message;
    // Writes the whole document with the other sections empty or null, so only the stored body can
    // make validation fail.
    std::string doc = records::writeDocument(*r->state, json::Value::object({{"version", 2},
                                                                            {"recs", json::Value()},
                                                                            {"bodies", json::Value()},
                                                                            {"activity", json::Value(json::Array{})},
                                                                            {"meta", json::Value::object({{"schemaVersion", 4}})},
                                                                            {"prefs", json::Value(json::Members{})}}));
    auto parsed = json::parse(doc, json::ParseLimits{});
    ASSERT_TRUE(parsed.ok());
    // A problem here would mean the operation accepted a body that the saved form refuses.
    auto problem = records::validateDocument(*parsed);
    EXPECT_FALSE(problem.has_value()) << c.text.size() << ": " << (problem ? problem->message : "");
  }
}

}  // namespace
}  // namespace folian::documents
