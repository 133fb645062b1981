#pragma once

namespace folian::cli {

// `folian backup seal|open|verify …` (argv[0] is the program, argv[1]
// "backup"). Failures print their message on standard error; the result is
// the process status: 0, 1 for a failure, 2 for a usage error.
int runBackup(int argc, char** argv);

}  // namespace folian::cli
