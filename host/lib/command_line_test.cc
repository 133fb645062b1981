/*
 * Checks parseHostCommandLine against tables of argument lists. Some cases are runs that collect
 * options; in others help, version or the first mistake decides the action and the exact error
 * text. Each failed expectation is labelled with the arguments joined by shown.
 */
#include "lib/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace folian::host {
namespace {

using Action = HostCommandLine::Action;
using Args = std::vector<std::string_view>;

// Joins the arguments with single spaces for failure messages, and prints "(none)" for an empty
// list.
std::string shown(const Args& args) {
  std::string text;
  for (std::string_view arg : args) text += std::string(text.empty() ? "" : " ") + std::string(arg);
  return text.empty() ? "(none)" : text;
}

// An empty list runs with the defaults: no data folder and no automation.
TEST(HostCommandLine, RunsWithTheOptionsGiven) {
  struct Case {
    Args args;
    std::string dataDir;
    bool automation;
  } cases[] = {
      {{}, "", false},
      {{"--automation", "--data-dir=/tmp/v"}, "/tmp/v", true},
      {{"--data-dir", "rel/dir"}, "rel/dir", false},
      // The last folder given wins, as with any repeated option.
      {{"--data-dir=/a", "--data-dir=/b"}, "/b", false},
  };
  for (const Case& c : cases) {
    HostCommandLine line = parseHostCommandLine(c.args);
    EXPECT_EQ(line.action, Action::kRun) << shown(c.args);
    EXPECT_EQ(line.dataDir, c.dataDir) << shown(c.args);
    EXPECT_EQ(line.automation, c.automation) << shown(c.args);
  }
}

// Order matters in these cases: "--version" before "--bogus" still asks for the version, while
// "--bogus" before "--help" is an error.
TEST(HostCommandLine, TheFirstOfHelpVersionOrAMistakeDecides) {
  // Every mistake ends with this hint, appended after the mistake's own sentence.
  const std::string hint = " Run “vantu-folian --help” for the options.";
  struct Case {
    Args args;
    Action action;
    std::string error;
  } cases[] = {
      {{"--help"}, Action::kHelp, ""},
      {{"--automation", "-h"}, Action::kHelp, ""},
      {{"--version", "--bogus"}, Action::kVersion, ""},
      {{"--bogus", "--help"}, Action::kError, "vantu-folian: unknown option “--bogus”." + hint},
      {{"-x"}, Action::kError, "vantu-folian: unknown option “-x”." + hint},
      {{"--automation=yes"},
       Action::kError,
       "vantu-folian: unknown option “--automation=yes”." + hint},
      {{"--data-dirs=/a"}, Action::kError, "vantu-folian: unknown option “--data-dirs=/a”." + hint},
      {{"notes.txt"}, Action::kError, "vantu-folian: unexpected argument “notes.txt”." + hint},
      {{"--data-dir"}, Action::kError, "vantu-folian: --data-dir needs a folder." + hint},
      {{"--data-dir="}, Action::kError, "vantu-folian: --data-dir needs a folder." + hint},
      {{"--data-dir", ""}, Action::kError, "vantu-folian: --data-dir needs a folder." + hint},
  };
  // Action and error are checked together; for help and version the error must stay empty.
  for (const Case& c : cases) {
    HostCommandLine line = parseHostCommandLine(c.args);
    EXPECT_EQ(line.action, c.action) << shown(c.args);
    EXPECT_EQ(line.error, c.error) << shown(c.args);
  }
}

}  // namespace
}  // namespace folian::host
