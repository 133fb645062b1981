// Feeds arbitrary bytes to the JSON command boundary. Every input must be
// answered with a JSON object whose "ok" is a boolean.
//
// Two modes. By default one session lives across all inputs, so the fuzzer
// builds up engine state, but a crash may then depend on the inputs before
// it. With FOLIAN_FUZZ_FRESH_SESSION=1 every input gets a new session and is
// read as one request per line, so a crash reproduces from its file alone:
// run the target on that file with the variable set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "folian/api.h"
#include "folian/json.h"

namespace {

void answer(folian::api::Session& session, std::string_view request) {
  std::string response = session.call(request);
  auto parsed = folian::json::parse(response);
  if (!parsed || !parsed->isObject() || !(*parsed)["ok"].isBool()) std::abort();
}

bool freshSessions() {
  static const bool fresh = [] {
    const char* mode = std::getenv("FOLIAN_FUZZ_FRESH_SESSION");
    return mode != nullptr && std::string_view(mode) == "1";
  }();
  return fresh;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!freshSessions()) {
    static folian::api::Session session;
    answer(session, input);
    return 0;
  }
  auto session = std::make_unique<folian::api::Session>();
  while (!input.empty()) {
    std::size_t end = input.find('\n');
    answer(*session, input.substr(0, end));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  return 0;
}
