#pragma once

#include <memory>
#include <string>

#include "platform/shell.h"

// The shell on GTK 3 and WebKitGTK: frameless windows, each with one webview.
namespace folian::host {

struct GtkShellOptions {
  std::string dataDirectory;   // persistent web storage
  std::string cacheDirectory;  // the webview's caches
  bool automation = false;     // allow a WebDriver to control the windows
};

class GtkShell : public Shell {
 public:
  GtkShell(ShellDelegate& delegate, GtkShellOptions options);
  ~GtkShell() override;

  // Connects to the display and sets up the webview context, the app scheme and the scripts
  // every window gets. False (with a reason) when the toolkit cannot start.
  bool start(std::string& error);

  // Creates the main window and runs the event loop until the last window is gone.
  void run(const WindowSettings& mainWindow);

  // Brings the main window (or, when it is closed, the newest window) to the front, with the
  // startup notification identifier of the start that asked for it, if any.
  void present(const std::string& startupId);

  void createWindow(const WindowSettings& settings, std::function<void(ShellError)> done) override;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace folian::host
