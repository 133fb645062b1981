/*
 * Checks runCoreSession on fixed and on random input. Each input line gets exactly one response
 * line, in order, and bad input gives an error response rather than stopping the session.
 */
#include "core_session.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "folian/json.h"

namespace folian::cli {
namespace {

TEST(CoreSession, AnswersEachLineInOrder) {
  // Covers a CRLF line, text that is not JSON, an empty line that is still answered, and a last
  // line with no newline.
  std::istringstream in(
      "{\"cmd\":\"version\"}\r\n"
      "not json\n"
      "\n"
      "{\"cmd\":\"text.slugify\",\"text\":\"Ana & Bor\"}");
  std::ostringstream out;
  EXPECT_EQ(runCoreSession(in, out), 0);
  EXPECT_EQ(out.str(),
            "{\"ok\":true,\"value\":\"0.2.0\"}\n"
            "{\"ok\":false,\"error\":{\"code\":\"invalid\",\"message\":\"Not valid JSON at "
            "byte 1: Invalid value.\"}}\n"
            "{\"ok\":false,\"error\":{\"code\":\"invalid\",\"message\":\"Not valid JSON at "
            "byte 0: The document is empty.\"}}\n"
            "{\"ok\":true,\"value\":\"ana-bor\"}\n");
}

// Seed 42 makes the bytes repeatable. Newlines become spaces, so each of the 300 chunks of 0 to
// 255 bytes is exactly one line.
TEST(CoreSession, RandomBytesGiveOneErrorPerLine) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string input;
  std::size_t lines = 0;
  for (int i = 0; i < 300; ++i) {
    for (int n = byte(rng); n > 0; --n) {
      char c = static_cast<char>(byte(rng));
      input.push_back(c == '\n' ? ' ' : c);
    }
    input.push_back('\n');
    ++lines;
  }
  std::istringstream in(input);
  std::ostringstream out;
  EXPECT_EQ(runCoreSession(in, out), 0);
  std::istringstream responses(out.str());
  std::string line;
  std::size_t count = 0;
  while (std::getline(responses, line)) {
    ++count;
    auto v = json::parse(line);
    ASSERT_TRUE(v.ok()) << line;
    EXPECT_FALSE((*v)["ok"].asBool()) << line;
    EXPECT_EQ((*v)["error"]["code"].asString(), "invalid") << line;
  }
  EXPECT_EQ(count, lines);
}

}  // namespace
}  // namespace folian::cli
