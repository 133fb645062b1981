// folian: the command-line tool on the core.
#include <cstring>
#include <iostream>
#include <string_view>

#include "core_session.h"

namespace {

constexpr const char* kUsage =
    "Usage: folian <command>\n"
    "\n"
    "Commands:\n"
    "  core       Answer JSON requests, one per line on standard input,\n"
    "             with one JSON response per line on standard output.\n"
    "  version    Print the version.\n"
    "  help       Show this help.\n";

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "core") {
    if (argc > 2) {
      std::cerr << "folian core: takes no arguments; send requests on standard input.\n";
      return 2;
    }
    return folian::cli::runCoreSession(std::cin, std::cout);
  }
  if (command == "version" || command == "--version") {
    std::cout << "folian " << FOLIAN_VERSION << "\n";
    return 0;
  }
  if (command == "help" || command == "--help" || command == "-h") {
    std::cout << kUsage;
    return 0;
  }
  if (command.empty()) {
    std::cerr << kUsage;
  } else {
    std::cerr << "folian: unknown command “" << command << "”. Run “folian help” for the list.\n";
  }
  return 2;
}
