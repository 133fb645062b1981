#pragma once

#include <istream>
#include <ostream>

namespace folian::cli {

// Serves one JSON request per line from `in`, writing one response per line
// to `out`, until end of input. A trailing CR on a line is ignored. Returns
// the process status: 0 unless writing failed.
int runCoreSession(std::istream& in, std::ostream& out);

}  // namespace folian::cli
