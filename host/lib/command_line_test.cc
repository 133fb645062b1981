#include "lib/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace folian::host {
namespace {

using Action = HostCommandLine::Action;

TEST(HostCommandLine, OptionsHelpVersionAndMistakes) {
  const std::string hint = " Run “vantu-folian --help” for the options.";
  struct Case {
    std::vector<std::string_view> args;
    Action action;
    std::string dataDir;
    bool automation;
    std::string error;
  } cases[] = {
      {{}, Action::kRun, "", false, ""},
      {{"--automation", "--data-dir=/tmp/v"}, Action::kRun, "/tmp/v", true, ""},
      {{"--data-dir", "rel/dir"}, Action::kRun, "rel/dir", false, ""},
      // The last folder given wins, as with any repeated option.
      {{"--data-dir=/a", "--data-dir=/b"}, Action::kRun, "/b", false, ""},
      {{"--help"}, Action::kHelp, "", false, ""},
      {{"--automation", "-h"}, Action::kHelp, "", false, ""},
      {{"--version", "--bogus"}, Action::kVersion, "", false, ""},
      // A mistake before --help is reported; nothing after it is read.
      {{"--bogus", "--help"}, Action::kError, "", false,
       "vantu-folian: unknown option “--bogus”." + hint},
      {{"-x"}, Action::kError, "", false, "vantu-folian: unknown option “-x”." + hint},
      {{"--automation=yes"}, Action::kError, "", false,
       "vantu-folian: unknown option “--automation=yes”." + hint},
      {{"--data-dirs=/a"}, Action::kError, "", false,
       "vantu-folian: unknown option “--data-dirs=/a”." + hint},
      {{"notes.txt"}, Action::kError, "", false,
       "vantu-folian: unexpected argument “notes.txt”." + hint},
      {{"--data-dir"}, Action::kError, "", false, "vantu-folian: --data-dir needs a folder." + hint},
      {{"--data-dir="}, Action::kError, "", false, "vantu-folian: --data-dir needs a folder." + hint},
      {{"--data-dir", ""}, Action::kError, "", false,
       "vantu-folian: --data-dir needs a folder." + hint},
  };
  for (const Case& c : cases) {
    HostCommandLine line = parseHostCommandLine(c.args);
    std::string shown = c.args.empty() ? "(none)" : std::string(c.args[0]);
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.error, c.error) << shown;
    if (c.action == Action::kRun) {
      EXPECT_EQ(line.dataDir, c.dataDir) << shown;
      EXPECT_EQ(line.automation, c.automation) << shown;
    }
  }
}

}  // namespace
}  // namespace folian::host
