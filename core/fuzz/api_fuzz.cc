// Feeds arbitrary bytes to the JSON command boundary. Every input must be
// answered with a JSON object whose "ok" is a boolean.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "folian/api.h"
#include "folian/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static folian::api::Session session;
  std::string response =
      session.call(std::string_view(reinterpret_cast<const char*>(data), size));
  auto parsed = folian::json::parse(response);
  if (!parsed || !parsed->isObject() || !(*parsed)["ok"].isBool()) std::abort();
  return 0;
}
