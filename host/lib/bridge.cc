/*
 * Builds the script that gives an app page its invoke function, and reads what that script sends
 * back. Each window gets a random secret from newBridgeNonce, which bridgeScript embeds in the
 * page script. parseBridgeMessage then accepts only messages that carry that same secret.
 * bridgeReply wraps the host's answer in the shape the script turns into a resolved or rejected
 * promise.
 */
#include "lib/bridge.h"

#include <random>

#include "lib/origin.h"

namespace folian::host {

std::string newBridgeNonce() {
  std::random_device random;
  std::string nonce;
  constexpr char kHex[] = "0123456789abcdef";
  // Four 32-bit draws, each written as eight hex digits with the lowest nibble first, give 32
  // digits; for example, the word 0x1f yields "f1000000".
  for (int i = 0; i < 4; ++i) {
    std::uint32_t word = random();
    for (int j = 0; j < 8; ++j) {
      nonce += kHex[word & 0xf];
      word >>= 4;
    }
  }
  return nonce;
}

std::string bridgeScript(std::string_view nonce) {
  // The script runs only in the top frame on the app origin. It captures postMessage, JSON.parse
  // and JSON.stringify when it runs, so the page changing those globals later does not affect
  // invoke. It then defines the invoke object as frozen, non-writable and non-configurable, so the
  // page cannot replace it.
  std::string script = R"JS((() => {
  if (window.top !== window || !ON_APP_ORIGIN) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers[CHANNEL];
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const nonce = NONCE;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const textOf = (error) => (error && typeof error.message === 'string' ? error.message : String(error));
  const invoke = (command, args) => {
    let message;
    try {
      message = stringify({ nonce, command: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(textOf(error));
    }
    return post(message).then(
      (text) => {
        const reply = parse(text);
        if (reply.ok) return reply.value;
        throw reply.error;
      },
      (error) => {
        throw textOf(error);
      },
    );
  };
  Object.defineProperty(window, '__QUARN_HOST__', {
    value: Object.freeze({ invoke }),
    configurable: false,
    enumerable: false,
    writable: false,
  });
})();
)JS";
  // Each placeholder is replaced at its first occurrence only. find is case-sensitive, so the
  // upper-case names do not match the lower-case nonce identifiers in the script.
  auto replace = [&script](std::string_view placeholder, const std::string& value) {
    script.replace(script.find(placeholder), placeholder.size(), value);
  };
  // The channel name and the nonce are written as JSON strings, so they land in the script as
  // quoted string literals.
  replace("CHANNEL", json::write(json::Value(std::string(kBridgeChannel))));
  replace("ON_APP_ORIGIN", appOriginScriptTest());
  replace("NONCE", json::write(json::Value(std::string(nonce))));
  return script;
}

BridgeCall parseBridgeMessage(std::string_view text, std::string_view nonce) {
  BridgeCall call;
  Result<json::Value> parsed = json::parse(text);
  const json::Value* sent = parsed.ok() && parsed->isObject() ? parsed->find("nonce") : nullptr;
  // Unreadable text, a non-object, a missing or non-string nonce, an empty expected nonce and a
  // mismatch all get the same refusal. The command and args are read only after the nonce matched.
  if (sent == nullptr || !sent->isString() || nonce.empty() || sent->asString() != nonce) {
    call.error = "Only the top frame of an app window can call the host";
    return call;
  }
  const json::Value* command = parsed->find("command");
  const json::Value* args = parsed->find("args");
  if (command == nullptr || !command->isString()) {
    call.error = "command must be a string";
    return call;
  }
  if (args != nullptr && !args->isObject()) {
    call.error = "args must be an object";
    return call;
  }
  call.command = command->asString();
  // A missing args becomes an empty object, so callers can always look members up in it.
  call.args = args != nullptr ? *args : json::Value(json::Members{});
  return call;
}

std::string bridgeReply(bool ok, std::string_view replyOrError) {
  // On success the value is spliced in unescaped, so replyOrError must already be JSON text. The
  // error branch instead encodes it as a JSON string; for example, Say "no" becomes "Say \"no\"".
  if (ok) return R"({"ok":true,"value":)" + std::string(replyOrError) + "}";
  return R"({"ok":false,"error":)" + json::write(json::Value(std::string(replyOrError))) + "}";
}

std::string notificationShownScript(std::string_view title, std::string_view body, std::string_view tag) {
  json::Value detail = json::Value::object({{"title", json::Value(std::string(title))},
                                            {"body", json::Value(std::string(body))},
                                            {"tag", json::Value(std::string(tag))}});
  // Writing detail with json::write escapes the three texts, so a quote in a title cannot break
  // out of the object literal.
  return "window.dispatchEvent(new CustomEvent('quarn-notification-shown', {detail: " + json::write(detail) + "}))";
}

}  // namespace folian::host
