// Record identifiers: "<type prefix>:<suffix>", with generated suffixes that
// sort by creation time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace folian::records {

// The 32 digits of generated identifier bodies (no i, l, o, u).
inline constexpr std::string_view kIdAlphabet = "0123456789abcdefghjkmnpqrstvwxyz";
inline constexpr std::size_t kIdRandomBytes = 10;

// A 26-character identifier body: ten base-32 digits of the milliseconds
// (floored, negative as 0, higher digits dropped) and sixteen digits of the
// 80 bits of `bytes` read big-endian. Missing bytes count as 0; bytes past
// the tenth are ignored.
std::string encodeId(double ms, std::span<const std::uint8_t> bytes);

// A fresh identifier body for the caller's clock and random source. Without
// random bytes (the source failed), byte i is (ms × (i + 7)) mod 256.
std::string newId(double ms, std::optional<std::array<std::uint8_t, kIdRandomBytes>> random);

// The record type of an identifier: the text before the first colon, with
// "todo", "event", "note" and "item" all giving "item".
std::string typeOfId(std::string_view id);

// The text after the first colon (empty when there is no colon).
std::string idSuffix(std::string_view id);

// Whether an identifier has the stored form: a lower-case prefix, a colon,
// and 1 to 200 characters without white space.
bool isRecordId(std::string_view id);

// The colours places and projects may carry, in their display order.
inline constexpr std::array<std::string_view, 9> labelColours = {
    "blue", "plum", "crimson", "brown", "teal", "orange", "amber", "green", "gray"};

}  // namespace folian::records
