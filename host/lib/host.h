#pragma once

#include <span>
#include <string_view>

#include "lib/assets.h"
#include "lib/note_windows.h"
#include "platform/shell.h"

// The host's own behaviour, independent of the toolkit: serving the front end, the navigation
// guard, the host commands and the bookkeeping of note windows.
namespace folian::host {

inline constexpr std::string_view kNewWindowCommand = "quarn_new_window";
// Answers {"secret": "<64 hexadecimal digits>"}, the key the app wraps its device key with.
inline constexpr std::string_view kDeviceSecretCommand = "quarn_device_secret";

// The settings of the main window and of a note window.
WindowSettings mainWindowSettings();
WindowSettings noteWindowSettings(std::string label, std::string_view token);

class Host : public ShellDelegate {
 public:
  explicit Host(std::span<const EmbeddedAsset> assets);

  // The shell that creates note windows; set before the first message arrives.
  void attach(Shell& shell) { shell_ = &shell; }
  // Where the device secret is kept; without one the command fails and the app keeps its
  // device key as it is.
  void attachSecrets(SecretStore& secrets) { secrets_ = &secrets; }

  AssetResponse answerRequest(std::string_view url) override;
  bool allowNavigation(std::string_view url) override;
  void invoke(HostWindow& caller, std::string_view message, Reply reply) override;
  void windowDestroyed(std::string_view label) override;

 private:
  void newWindow(HostWindow& caller, const json::Value& args, const Reply& reply);
  void deviceSecret(HostWindow& caller, const Reply& reply);

  std::span<const EmbeddedAsset> assets_;
  Shell* shell_ = nullptr;
  SecretStore* secrets_ = nullptr;
  NoteWindowRegistry noteWindows_;
};

}  // namespace folian::host
