// Arbitrary bytes as a bridge message from a page. A refused message names its reason and
// carries no command; an accepted one reads the same once written out again, never passes
// with another window's secret, and the host answers it exactly once, with its refusal text
// when the parser refused it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "folian/json.h"
#include "fuzz_check.h"
#include "lib/bridge.h"
#include "lib/host.h"
#include "lib/host_fakes.h"

using namespace folian;
using namespace folian::host;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  FakeWindow window("main", "quarn://localhost/index.html");
  const std::string& nonce = window.bridgeNonce();

  BridgeCall call = parseBridgeMessage(text, nonce);
  FUZZ_REQUIRE(!parseBridgeMessage(text, "").error.empty());
  if (!call.error.empty()) {
    FUZZ_REQUIRE(call.command.empty());
  } else {
    FUZZ_REQUIRE(!parseBridgeMessage(text, "fedcba9876543210fedcba9876543210").error.empty());
    FUZZ_REQUIRE(call.args.isObject());
    std::string again = json::write(json::Value::object(
        {{"nonce", nonce}, {"command", call.command}, {"args", call.args}}));
    BridgeCall reread = parseBridgeMessage(again, nonce);
    FUZZ_REQUIRE(reread.error.empty() && reread.command == call.command &&
                 json::write(reread.args) == json::write(call.args));
  }

  // The reply the script reads is JSON whatever the error text holds.
  auto reply = json::parse(bridgeReply(false, call.error.empty() ? text : call.error));
  FUZZ_REQUIRE(reply.ok() && reply->isObject() && (*reply)["ok"].isBool());

  Host host({});
  FakeShell shell;
  host.attach(shell);
  int answers = 0;
  std::string answer;
  host.invoke(window, text, [&](bool, std::string replyText) {
    ++answers;
    answer = std::move(replyText);
  });
  FUZZ_REQUIRE(answers == 1);
  if (!call.error.empty()) FUZZ_REQUIRE(answer == call.error && window.log.empty());
  return 0;
}
