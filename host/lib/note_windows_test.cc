/*
 * Covers the token shape check case by case, the registry's numbering and limit through one
 * sequence of reserve and release calls, and the note window address.
 */
#include "lib/note_windows.h"

#include <gtest/gtest.h>

#include <string>

namespace folian::host {
namespace {

TEST(WindowToken, ThirtySixHexDigitsOrHyphens) {
  struct Case {
    std::string token;
    bool accepted;
  } cases[] = {
      {"5b0e7c1c-7b7c-4a8f-9a53-8d1f1d0f3a11", true},
      {"5B0E7C1C-7B7C-4A8F-9A53-8D1F1D0F3A11", true},  // the pages refuse it later
      {std::string(36, '-'), true},
      {"5b0e7c1c7b7c4a8f9a538d1f1d0f3a11----", true},    // hyphen positions are not checked
      {"5b0e7c1c-7b7c-4a8f-9a53-8d1f1d0f3a1", false},    // 35
      {"5b0e7c1c-7b7c-4a8f-9a53-8d1f1d0f3a111", false},  // 37
      {"5b0e7c1c-7b7c-4a8f-9a53-8d1f1d0f3a1g", false},
      {"5b0e7c1c-7b7c-4a8f-9a53 8d1f1d0f3a11", false},
      {"5b0e7c1c-7b7c-4a8f-9a53-8d1f1d0f3a1\xc3", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isWindowToken(c.token), c.accepted) << c.token;
}

TEST(NoteWindowRegistry, NumbersAreNeverReusedAndTheLimitHolds) {
  NoteWindowRegistry registry(8);
  // With a limit of 8, the first eight reservations get note-1 through note-8 in order.
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(registry.reserve(), "note-" + std::to_string(n));
  EXPECT_TRUE(registry.full());
  EXPECT_EQ(registry.reserve(), std::nullopt);

  // Releasing note-3 frees one slot, but the counter is not rewound, so the next label is note-9
  // and the registry is full again.
  registry.release("note-3");
  EXPECT_EQ(registry.reserve(), "note-9");
  EXPECT_EQ(registry.reserve(), std::nullopt);

  // Releasing an unknown label frees nothing.
  registry.release("note-3");
  // "main" was never reserved, so releasing it frees nothing.
  registry.release("main");
  EXPECT_EQ(registry.reserve(), std::nullopt);
  // The open labels are note-1, note-2 and note-4 through note-9.
  EXPECT_EQ(registry.openCount(), 8);
}

TEST(NoteWindowRegistry, NoteWindowAddressCarriesTheToken) {
  EXPECT_EQ(noteWindowPath("abc"), "index.html?quarn-window=abc");
}

}  // namespace
}  // namespace folian::host
