/*
 * Holds the host's toolkit-independent behaviour: it serves embedded assets, guards navigation and
 * answers bridge messages. invoke checks the window secret through parseBridgeMessage, then
 * dispatches on the command name. The note-window command reserves a label from the registry
 * before asking the shell for a window, and hands the slot back if no window results.
 * windowDestroyed returns slots when windows close, and an absent shell or secret store is
 * reported as an error.
 */
#include "lib/host.h"

#include <memory>

#include "lib/bridge.h"
#include "lib/origin.h"
#include "lib/settings.h"
#include "window/window_commands.h"

namespace folian::host {

WindowSettings mainWindowSettings() {
  return {std::string(kMainWindowLabel),
          std::string(kProductName),
          appUrl(kEntryDocument),
          kWindowWidth,
          kWindowHeight,
          kWindowMinWidth,
          kWindowMinHeight};
}

// The note window loads the entry page with the token in its URL; the tests expect
// "index.html?quarn-window=" followed by the token.
WindowSettings noteWindowSettings(std::string label, std::string_view token) {
  return {std::move(label),
          std::string(kProductName),
          appUrl(noteWindowPath(token)),
          kWindowWidth,
          kWindowHeight,
          kWindowMinWidth,
          kWindowMinHeight};
}

// The registry is sized by kMaxNoteWindows, which the tests expect to allow eight windows.
Host::Host(std::span<const EmbeddedAsset> assets)
    : assets_(assets), noteWindows_(kMaxNoteWindows) {}

AssetResponse Host::answerRequest(std::string_view url) { return answerAssetRequest(assets_, url); }

bool Host::allowNavigation(std::string_view url) { return isLocalUrl(url); }

// Each branch either replies at once or passes reply on to a command that replies later from a
// callback.
void Host::invoke(HostWindow& caller, std::string_view message, Reply reply) {
  BridgeCall call = parseBridgeMessage(message, caller.bridgeNonce());
  if (!call.error.empty()) return reply(false, call.error);
  if (call.command == kWindowCommand) return runWindowCommand(caller, call.args, reply);
  if (call.command == kNewWindowCommand) return newWindow(caller, call.args, reply);
  if (call.command == kDeviceSecretCommand) return deviceSecret(caller, reply);
  reply(false, "Unknown command " + json::write(json::Value(call.command)));
}

void Host::newWindow(HostWindow& caller, const json::Value& args, const Reply& reply) {
  const json::Value* token = args.find("token");
  if (token == nullptr || !token->isString()) return reply(false, "token must be a string");
  std::optional<std::string> url = caller.currentUrl();
  // The caller's label and current page are checked before the token's format, so a foreign page
  // is refused as such even when its token is bad.
  if (!isAppWindowLabel(caller.label()) || !url || !isAppOrigin(*url)) {
    return reply(false, "Only a local app window can open a note window");
  }
  if (!isWindowToken(token->asString())) return reply(false, "Invalid window capability");
  // The slot is taken before the asynchronous creation, so windows still being created count
  // toward the limit. Every path that does not end in a window must release it.
  std::optional<std::string> label = noteWindows_.reserve();
  if (!label) return reply(false, "Up to eight note windows can be open at once");
  if (shell_ == nullptr) {
    noteWindows_.release(*label);
    return reply(false, "The window shell is not running");
  }
  shell_->createWindow(noteWindowSettings(*label, token->asString()),
                       [this, label = *label, reply](ShellError error) {
                         if (error) {
                           noteWindows_.release(label);
                           return reply(false, *error);
                         }
                         reply(true, json::write(json::Value(label)));
                       });
}

void Host::deviceSecret(HostWindow& caller, const Reply& reply) {
  std::optional<std::string> url = caller.currentUrl();
  // The same caller check as for note windows runs before secrets_ is touched, so a refused caller
  // never reaches the secret service.
  if (!isAppWindowLabel(caller.label()) || !url || !isAppOrigin(*url)) {
    return reply(false, "Only a local app window can use the device secret");
  }
  if (secrets_ == nullptr) return reply(false, "No secret service is available");
  secrets_->deviceSecret([reply](std::optional<std::string> secret, std::string error) {
    if (!secret) return reply(false, "No secret service is available: " + error);
    // The reply is an object whose secret member is the text the store returned.
    reply(true, json::write(json::Value::object({{"secret", *secret}})));
  });
}

// Frees the slot a note window held, so another window can open.
void Host::windowDestroyed(std::string_view label) { noteWindows_.release(label); }

}  // namespace folian::host
