// Content hashes of note bodies.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace folian::records {

using Sha1Digest = std::array<std::uint8_t, 20>;

// SHA-1 of a byte string, computed in one pass over the whole input.
Sha1Digest sha1(std::string_view data);
std::string toHex(const Sha1Digest& digest);

// The git blob identifier of a UTF-8 text: SHA-1 over "blob <byte length>",
// a zero byte and the bytes, as 40 lower-case hexadecimal digits.
std::string blobHash(std::string_view text);

}  // namespace folian::records
