/*
 * Runs one api::Session for the whole input, so any state the session keeps carries from one
 * request line to the next.
 */
#include "core_session.h"

#include <string>

#include "folian/api.h"

namespace folian::cli {

int runCoreSession(std::istream& in, std::ostream& out) {
  api::Session session;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out << session.call(line) << '\n';
    out.flush();
    if (!out) return 1;
  }
  return 0;
}

}  // namespace folian::cli
