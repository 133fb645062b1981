/*
 * Checks SHA-1 against published test vectors, including the empty and one-million-character
 * inputs, and checks blobHash against Git's blob hashes. The blob cases sit where padding changes
 * from one final block to two, and include an empty text and a multi-byte character.
 */
#include "folian/records/hash.h"

#include <gtest/gtest.h>

namespace folian::records {
namespace {

TEST(Sha1, KnownVectors) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const Case cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1'000'000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& c : cases) EXPECT_EQ(toHex(sha1(c.input)), c.digest) << c.input.size();
}

TEST(BlobHash, MatchesGitForEveryPaddingLength) {
  // git hash-object of "x" repeated n times, around the 64-byte block edges.
  struct Case {
    std::size_t n;
    const char* hash;
  };
  const Case cases[] = {
      {47, "719ddd7888a02660234770b651274214ff7df239"},
      {48, "3b3abca28de4b8ce6ea9dac5da512120ed7c5a0c"},
  };
  for (const Case& c : cases) EXPECT_EQ(blobHash(std::string(c.n, 'x')), c.hash) << c.n;
  EXPECT_EQ(blobHash(""), "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391");
  // This character takes two bytes in UTF-8, so it checks that the header length counts bytes.
  EXPECT_EQ(blobHash("č"), "d5374977803cb387a8db1f80939fc68e2a40ead3");
}

}  // namespace
}  // namespace folian::records
