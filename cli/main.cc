// folian: the command-line tool on the core.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>

#include "backup.h"
#include "core_session.h"
#include "folian/time/dates.h"
#include "wall_clock.h"

namespace {

// The text `folian --help` prints; the manual page is generated from it.
constexpr const char* kUsage =
    "Usage: folian COMMAND [ARGUMENT]...\n"
    "The Vantu Folian core from a shell: engine sessions, the clock and backups.\n"
    "\n"
    "Commands:\n"
    "  core       Answer JSON requests, one per line on standard input,\n"
    "             with one JSON response per line on standard output.\n"
    "  now [MS]   Print the wall time in Europe/Ljubljana as YYYY-MM-DDTHH:MM:SS,\n"
    "             now or at MS milliseconds since the epoch.\n"
    "  backup seal [--passphrase-fd N]\n"
    "             Seal the vault document on standard input into a backup\n"
    "             (envelope text) on standard output, with a new salt and IV.\n"
    "  backup open [--passphrase-fd N] FILE\n"
    "             Decrypt a backup and print its checked document.\n"
    "  backup verify [--passphrase-fd N] FILE\n"
    "             Check that a backup opens, and say what it holds.\n"
    "             The passphrase is read from descriptor N up to its first\n"
    "             newline, or asked for on the terminal without echo.\n"
    "  version    Print the version.\n"
    "  help       Show this help.\n"
    "\n"
    "Options:\n"
    "  -h, --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when the work failed, 2 for a mistake on the\n"
    "command line.\n";

// `folian now [MS]`: the product's clock, from the system's zone database.
int printNow(int argc, char** argv) {
  // argv[1] is “now”, so argc 3 means one argument; anything more is a usage error with status 2.
  if (argc > 3) {
    std::cerr << "folian now: takes at most one argument, milliseconds since the epoch.\n";
    return 2;
  }
  std::int64_t instant = folian::cli::systemNowMs();
  if (argc == 3) {
    std::string_view text = argv[2];
    char* end = nullptr;
    long long ms = std::strtoll(argv[2], &end, 10);
    // strtoll must consume the whole argument. “12x” stops at x and an empty string consumes
    // nothing, so both are refused.
    if (text.empty() || end != argv[2] + text.size()) {
      std::cerr << "folian now: “" << text << "” is not a whole number of milliseconds.\n";
      return 2;
    }
    instant = ms;
  }
  // The two failures have different causes: no zone data for kZone, or a moment whose year cannot
  // be stamped. Both return 1, not 2, because the command line itself was well formed.
  auto wall = folian::cli::wallTimeMs(instant);
  if (!wall) {
    std::cerr << "folian now: the system’s zone database has no " << folian::cli::kZone
              << "; install the tzdata package.\n";
    return 1;
  }
  auto stamp = folian::time::formatStamp(*wall);
  if (!stamp) {
    std::cerr << "folian now: that moment lies outside the years 0 to 9999.\n";
    return 1;
  }
  std::cout << *stamp << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Lets std::cin and std::cout buffer on their own instead of staying in step with C stdio.
  std::ios::sync_with_stdio(false);
  // With no command, command is empty and falls through to the usage text on standard error, with
  // status 2.
  std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "core") {
    // core takes its requests only from standard input, so any extra argument is a usage error.
    if (argc > 2) {
      std::cerr << "folian core: takes no arguments; send requests on standard input.\n";
      return 2;
    }
    return folian::cli::runCoreSession(std::cin, std::cout);
  }
  if (command == "now") return printNow(argc, argv);
  if (command == "backup") return folian::cli::runBackup(argc, argv);
  if (command == "version" || command == "--version") {
    std::cout << "folian " << FOLIAN_VERSION << "\n";
    return 0;
  }
  // Help that was asked for goes to standard output with status 0. The same text shown for a
  // missing command goes to standard error with status 2.
  if (command == "help" || command == "--help" || command == "-h") {
    std::cout << kUsage;
    return 0;
  }
  if (command.empty()) {
    std::cerr << kUsage;
  } else if (command.starts_with('-')) {
    std::cerr << "folian: unknown option “" << command << "”. Run “folian --help” for usage.\n";
  } else {
    std::cerr << "folian: unknown command “" << command << "”. Run “folian --help” for the list.\n";
  }
  return 2;
}
