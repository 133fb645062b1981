/*
 * Turns the program's arguments into one HostCommandLine and holds the usage text.
 * parseHostCommandLine walks the arguments once and returns as soon as it sees help, version or a
 * mistake; otherwise it gathers the automation flag and the data folder. mistake gives every error
 * the same prefix and hint.
 */
#include "lib/command_line.h"

namespace folian::host {

const std::string_view kHostUsage =
    "Usage: vantu-folian [OPTION]...\n"
    "Open the Vantu Folian workspace: notes, todos and records in an encrypted vault\n"
    "kept on this device.\n"
    "\n"
    "A second start while the app runs on the same storage brings its window forward\n"
    "instead of opening another one.\n"
    "\n"
    "Options:\n"
    "      --data-dir=DIR  keep the web storage (the vault) and the webview's caches\n"
    "                      in DIR instead of $XDG_DATA_HOME/com.quarn.folian and\n"
    "                      $XDG_CACHE_HOME/com.quarn.folian\n"
    "      --automation    let a WebDriver control the windows (for tests)\n"
    "  -h, --help          display this help and exit\n"
    "      --version       output version information and exit\n";

namespace {

constexpr std::string_view kDataDir = "--data-dir";

// The text passed in should end with its own full stop, since the hint follows after a single
// space.
HostCommandLine mistake(std::string text) {
  HostCommandLine result;
  result.action = HostCommandLine::Action::kError;
  result.error = "vantu-folian: " + text + " Run “vantu-folian --help” for the options.";
  return result;
}

}  // namespace

HostCommandLine parseHostCommandLine(std::span<const std::string_view> args) {
  HostCommandLine result;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      result.action = HostCommandLine::Action::kHelp;
      return result;
    }
    if (arg == "--version") {
      result.action = HostCommandLine::Action::kVersion;
      return result;
    }
    if (arg == "--automation") {
      result.automation = true;
    } else if (arg == kDataDir || arg.starts_with(std::string(kDataDir) + "=")) {
      std::string_view value;
      if (arg == kDataDir) {
        // The bare form takes the next argument as its value and skips it, so "--data-dir rel/dir"
        // consumes two entries.
        if (i + 1 == args.size()) return mistake("--data-dir needs a folder.");
        value = args[++i];
      } else {
        value = arg.substr(kDataDir.size() + 1);
      }
      if (value.empty()) return mistake("--data-dir needs a folder.");
      // A later --data-dir overwrites an earlier one.
      result.dataDir = std::string(value);
    } else if (arg.starts_with('-')) {
      return mistake("unknown option “" + std::string(arg) + "”.");
    } else {
      return mistake("unexpected argument “" + std::string(arg) + "”.");
    }
  }
  return result;
}

}  // namespace folian::host
