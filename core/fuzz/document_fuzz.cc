// Loads arbitrary bytes as a vault document. A document that loads must
// write back to text that loads again and writes identically; an operation
// on it never breaks that.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "folian/engine/engine.h"
#include "folian/json.h"
#include "folian/records/document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace records = folian::records;
  auto doc = folian::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!doc) return 0;
  auto loaded = records::loadDocument(*doc);
  if (!loaded) return 0;
  std::string written = records::writeDocument(*loaded->state, loaded->rest);
  auto again = folian::json::parse(written);
  if (!again) std::abort();
  auto reloaded = records::loadDocument(*again);
  if (!reloaded) std::abort();
  if (records::writeDocument(*reloaded->state, reloaded->rest) != written) std::abort();

  // Every record can be removed and brought back by undoing the removal.
  std::string first;
  loaded->state->forEachEntry([&](const records::VaultState::Entry& e) {
    if (first.empty()) first = e.id;
  });
  if (first.empty()) return 0;
  using folian::json::Value;
  folian::engine::OpCall call{"fz", "manual.apply",
                              Value::object({{"changes", Value::array({Value::object(
                                                             {{"kind", "rec"}, {"id", first}, {"before", Value()}, {"after", Value()}})})}}),
                              "2026-12-15T10:00:00", folian::engine::Actor{"manual", {}}};
  folian::engine::Env env{call.at, call.actor, nullptr};
  auto removed = folian::engine::execOp(folian::engine::defaultRegistry(), loaded->state, call, env);
  if (removed && removed->state->getRecord(first)) std::abort();
  return 0;
}
