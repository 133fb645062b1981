/*
 * Tests the folder lookup against environment maps built by envOf, the reduction of suggested
 * download names, and collision numbering with an in-memory set standing in for the filesystem.
 */
#include "lib/paths.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace folian::host {
namespace {

// The map is copied into the lookup, and missing names give nothing. Unlike main's lookup, empty
// values are returned as they are.
EnvLookup envOf(std::map<std::string, std::string> values) {
  return [values](std::string_view name) -> std::optional<std::string> {
    auto it = values.find(std::string(name));
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

// These cases cover a trailing slash on XDG_CACHE_HOME, a relative XDG_DATA_HOME falling back to a
// HOME that has a trailing slash, and a relative or missing HOME giving nothing for both folders.
TEST(AppDirectories, XdgFirstThenHomeAbsolutePathsOnly) {
  struct Case {
    std::map<std::string, std::string> env;
    std::optional<std::string> data;
    std::optional<std::string> cache;
  } cases[] = {
      {{{"XDG_DATA_HOME", "/x/data"}, {"XDG_CACHE_HOME", "/x/cache/"}, {"HOME", "/home/a"}},
       "/x/data/com.quarn.folian",
       "/x/cache/com.quarn.folian"},
      {{{"HOME", "/home/a"}},
       "/home/a/.local/share/com.quarn.folian",
       "/home/a/.cache/com.quarn.folian"},
      {{{"XDG_DATA_HOME", "relative"}, {"HOME", "/home/a/"}},
       "/home/a/.local/share/com.quarn.folian",
       "/home/a/.cache/com.quarn.folian"},
      {{{"HOME", "relative"}}, std::nullopt, std::nullopt},
      {{}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dataDirectory(envOf(c.env)), c.data);
    EXPECT_EQ(cacheDirectory(envOf(c.env)), c.cache);
  }
}

TEST(Downloads, SuggestedNamesBecomePlainFileNames) {
  struct Case {
    const char* suggested;
    const char* name;
  } cases[] = {
      {"vantu-folian-2026-12-15.quarn", "vantu-folian-2026-12-15.quarn"},
      {"../../.bashrc", ".bashrc"},
      {"a/b\\c.txt", "c.txt"},
      {"dir/", "download"},
      {"..", "download"},
      {"", "download"},
      {"line\nbreak.txt", "line_break.txt"},
  };
  // "../../.bashrc" keeps only ".bashrc", and a line break becomes "_".
  for (const Case& c : cases) EXPECT_EQ(safeDownloadName(c.suggested), c.name) << c.suggested;
}

TEST(Downloads, NeverOverwriteAnExistingFile) {
  std::set<std::string> existing = {"/d/backup.quarn", "/d/backup (2).quarn", "/d/.profile",
                                    "/d/notes"};
  auto exists = [&existing](const std::string& path) { return existing.count(path) > 0; };
  // A name that does not exist yet is returned unchanged, with the folder's slash added.
  EXPECT_EQ(downloadTarget("/d", "new.quarn", exists), "/d/new.quarn");
  // Both "backup.quarn" and "backup (2).quarn" exist, so the result is "(3)". The folder's own
  // trailing slash is not doubled.
  EXPECT_EQ(downloadTarget("/d/", "backup.quarn", exists), "/d/backup (3).quarn");
  // A leading dot is not taken as an extension, and a name without a dot gets its number at the
  // end.
  EXPECT_EQ(downloadTarget("/d", ".profile", exists), "/d/.profile (2)");
  EXPECT_EQ(downloadTarget("/d", "notes", exists), "/d/notes (2)");
}

}  // namespace
}  // namespace folian::host
