#pragma once

#include <span>
#include <string>
#include <string_view>

// The host's command line: what a start asks for, read before anything touches the display.
namespace folian::host {

// The text `--help` prints; the manual page is generated from it.
extern const std::string_view kHostUsage;

struct HostCommandLine {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kRun;
  std::string dataDir;      // empty: the user's data folder
  bool automation = false;  // allow a WebDriver to control the windows
  std::string error;        // one line without its newline, for kError
};

// Reads the arguments after the program name, in order: the first of --help, --version or a
// mistake decides; otherwise the options to run with. `--data-dir DIR` and `--data-dir=DIR`
// are the same; an empty folder name is a mistake.
HostCommandLine parseHostCommandLine(std::span<const std::string_view> args);

}  // namespace folian::host
