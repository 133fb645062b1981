#include "lib/instance.h"

#include <gtest/gtest.h>

#include <regex>

namespace folian::host {
namespace {

TEST(InstanceId, DefaultStorageUsesTheApplicationIdOthersGetTheirOwn) {
  struct Case {
    std::string storage;
    std::optional<std::string> defaultStorage;
    std::string id;
  } cases[] = {
      {"/home/a/.local/share/com.quarn.folian", "/home/a/.local/share/com.quarn.folian",
       "com.quarn.folian"},
      // FNV-1a of the path, so the name is the same for every start on that folder.
      {"/tmp/v", "/home/a/.local/share/com.quarn.folian",
       "com.quarn.folian.Storage6cc128ddf2744c9e"},
      {"/tmp/v", std::nullopt, "com.quarn.folian.Storage6cc128ddf2744c9e"},
      {"/tmp/w", std::nullopt, "com.quarn.folian.Storage6cc129ddf2744e51"},
      {"", std::nullopt, "com.quarn.folian.Storagecbf29ce484222325"},
  };
  // A bus name: dot-separated elements that do not start with a digit.
  const std::regex busName(R"([A-Za-z_][A-Za-z0-9_-]*(\.[A-Za-z_][A-Za-z0-9_-]*)+)");
  for (const Case& c : cases) {
    std::optional<std::string_view> fallback;
    if (c.defaultStorage) fallback = *c.defaultStorage;
    std::string id = instanceId(c.storage, fallback);
    EXPECT_EQ(id, c.id) << c.storage;
    EXPECT_TRUE(std::regex_match(id, busName)) << id;
  }
}

}  // namespace
}  // namespace folian::host
