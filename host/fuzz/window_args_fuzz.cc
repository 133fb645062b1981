// Arbitrary bytes as the arguments of the host commands, from a caller the first byte picks
// (app windows and windows that are not). The rest is the arguments object when it is JSON,
// else the text of `action` and `token`. Every call is answered exactly once; a refusal
// leaves the window as it was and opens nothing; `quarn_window` acts only for an app window
// on the app origin, with one of the thirteen actions, and then replies with the state; a
// note window opens only for an app window and a well-formed token, on the app origin.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "folian/json.h"
#include "fuzz_check.h"
#include "lib/assets.h"
#include "lib/host.h"
#include "lib/host_fakes.h"
#include "lib/note_windows.h"
#include "lib/origin.h"
#include "window/window_action.h"
#include "window/window_commands.h"

using namespace folian;
using namespace folian::host;

namespace {

struct Caller {
  std::string_view label;
  std::optional<std::string_view> url;
  bool app;
};

constexpr Caller kCallers[] = {
    {"main", "quarn://localhost/index.html", true},
    {"note-12", "quarn://localhost/index.html?quarn-window=x", true},
    {"note-", "quarn://localhost/index.html", false},
    {"note-1a", "quarn://localhost/index.html", false},
    {"Main", "quarn://localhost/index.html", false},
    {"main", "http://quarn.localhost/", false},
    {"main", "blob:quarn://localhost/5b0e7c1c", false},
    {"main", std::nullopt, false},
};

struct Answer {
  int count = 0;
  bool ok = false;
  std::string text;
};

Answer invoke(Host& host, FakeWindow& window, std::string_view command, const json::Value& args) {
  Answer answer;
  std::string message = json::write(json::Value::object(
      {{"nonce", window.bridgeNonce()}, {"command", std::string(command)}, {"args", args}}));
  host.invoke(window, message, [&answer](bool ok, std::string text) {
    ++answer.count;
    answer.ok = ok;
    answer.text = std::move(text);
  });
  FUZZ_REQUIRE(answer.count == 1);
  return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Caller& caller = kCallers[data[0] % std::size(kCallers)];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto parsed = json::parse(rest);
  json::Value args = parsed.ok() && parsed->isObject()
                         ? *parsed
                         : json::Value::object({{"action", std::string(rest)}, {"token", std::string(rest)}});
  const json::Value* action = args.find("action");
  const json::Value* token = args.find("token");

  Host host({});
  FakeShell shell;
  host.attach(shell);
  auto window = [&caller] {
    return FakeWindow(std::string(caller.label),
                      caller.url ? std::optional<std::string>(*caller.url) : std::nullopt);
  };

  FakeWindow framed = window();
  Answer frame = invoke(host, framed, kWindowCommand, args);
  bool known = action != nullptr && action->isString() && windowActionFromName(action->asString());
  if (frame.ok) {
    FUZZ_REQUIRE(caller.app && known);
    FUZZ_REQUIRE(frame.text == windowStateReply(true) || frame.text == windowStateReply(false));
    FUZZ_REQUIRE(framed.log.size() <= 1);
  } else {
    FUZZ_REQUIRE(framed.log.empty());
    if (known && !caller.app) FUZZ_REQUIRE(frame.text == "Only a local app window can control its own frame");
  }

  FakeWindow opener = window();
  Answer opened = invoke(host, opener, kNewWindowCommand, args);
  bool wellFormed = token != nullptr && token->isString() && isWindowToken(token->asString());
  FUZZ_REQUIRE(opened.ok == (caller.app && wellFormed));
  FUZZ_REQUIRE(shell.created.size() == (opened.ok ? 1u : 0u));
  FUZZ_REQUIRE(opener.log.empty());
  if (opened.ok) {
    const WindowSettings& settings = shell.created.front();
    FUZZ_REQUIRE(opened.text == json::write(json::Value(settings.label)));
    FUZZ_REQUIRE(isAppWindowLabel(settings.label) && settings.label != "main");
    FUZZ_REQUIRE(isAppOrigin(settings.url));
    FUZZ_REQUIRE(assetPathOfUrl(settings.url) == std::optional<std::string>("/index.html"));
  }
  return 0;
}
