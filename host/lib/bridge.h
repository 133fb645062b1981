#pragma once

#include <string>
#include <string_view>

#include "folian/json.h"

// The invoke bridge between a page and the host. Each window's top frame, while it shows a page
// of the app origin, gets a small script that publishes `window.__QUARN_HOST__.invoke(command, args)`, which resolves with the
// command's JSON reply or rejects with its error text. Messages carry a per-window secret that
// only that script knows, so code in a frame (which sees the raw message channel but never
// runs the script) cannot invoke commands.
namespace folian::host {

// The name of the message channel the bridge script posts to.
inline constexpr std::string_view kBridgeChannel = "quarn";

// The script run when the system asks to close a window.
inline constexpr std::string_view kCloseRequestScript =
    "window.dispatchEvent(new Event('quarn-close-request'))";

// The script that tells the page a system notification was shown from it: the window event
// "quarn-notification-shown" with `title`, `body` and `tag`. Raised only when a WebDriver
// controls the host, so the host's tests can see notifications reach the platform.
std::string notificationShownScript(std::string_view title, std::string_view body, std::string_view tag);

// A fresh per-window secret: 32 lower-case hexadecimal digits from the system's random source.
std::string newBridgeNonce();

// The bridge script for a window whose secret is `nonce`.
std::string bridgeScript(std::string_view nonce);

struct BridgeCall {
  std::string command;
  json::Value args;   // always an object
  std::string error;  // set when the message is refused; then the rest is empty
};

// Reads one message: a JSON text {"nonce","command","args"} whose nonce must equal `nonce`.
BridgeCall parseBridgeMessage(std::string_view text, std::string_view nonce);

// The text the bridge script receives back: {"ok":true,"value":<reply>} for a JSON reply,
// {"ok":false,"error":"…"} for an error text.
std::string bridgeReply(bool ok, std::string_view replyOrError);

}  // namespace folian::host
