#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/assets.h"
#include "window/window_action.h"

// The seam between the host's own logic and a webview toolkit. Everything the host does with
// windows goes through these interfaces; a backend implements HostWindow and Shell and calls
// the ShellDelegate it was given. All calls happen on the UI thread.
namespace folian::host {

// An error text from the toolkit; nothing means success.
using ShellError = std::optional<std::string>;

class HostWindow {
 public:
  virtual ~HostWindow() = default;

  virtual const std::string& label() const = 0;
  // The secret this window's bridge script sends with every message.
  virtual const std::string& bridgeNonce() const = 0;
  // The address of the page in the webview; nothing when it cannot be read.
  virtual std::optional<std::string> currentUrl() const = 0;

  virtual bool isMaximized() const = 0;
  virtual ShellError minimize() = 0;
  // Maximizes or restores, then calls `done` with the state once the window reports it (or the
  // toolkit gives up waiting). `done` may run after the window is gone.
  virtual void toggleMaximize(std::function<void(ShellError, bool maximized)> done) = 0;
  // Starts a native move or resize with the mouse button that is down.
  virtual ShellError beginMove() = 0;
  virtual ShellError beginResize(WindowEdge edge) = 0;
  // Destroys the window at once, without a close request.
  virtual void destroy() = 0;
};

struct WindowSettings {
  std::string label;
  std::string title;
  std::string url;
  int width = 0;
  int height = 0;
  int minWidth = 0;
  int minHeight = 0;
};

class Shell {
 public:
  virtual ~Shell() = default;
  // Creates a window without waiting for it; `done` gets the toolkit's error, if any.
  virtual void createWindow(const WindowSettings& settings,
                            std::function<void(ShellError)> done) = 0;
};

// A secret the desktop keeps for one storage folder, outside that folder: in the user's
// secret service, unlocked with their login. It never appears in the web storage.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // Calls `done` with the storage folder's device secret (made and stored on first use), or
  // with nothing and the reason when no secret service answers. Concurrent calls get the same
  // secret: the first use makes one, never two.
  virtual void deviceSecret(
      std::function<void(std::optional<std::string> secret, std::string error)> done) = 0;
};

// A command's answer: a JSON reply text, or (ok false) an error text.
using Reply = std::function<void(bool ok, std::string text)>;

class ShellDelegate {
 public:
  virtual ~ShellDelegate() = default;
  virtual AssetResponse answerRequest(std::string_view url) = 0;
  // Whether a webview may navigate (top level or in a frame) to `url`.
  virtual bool allowNavigation(std::string_view url) = 0;
  // A bridge message from the top frame of `caller`.
  virtual void invoke(HostWindow& caller, std::string_view message, Reply reply) = 0;
  virtual void windowDestroyed(std::string_view label) = 0;
};

}  // namespace folian::host
