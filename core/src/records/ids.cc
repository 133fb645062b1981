/*
 * Builds 26-character sortable ids from a millisecond time and random bytes, with a clock-derived
 * byte source when no random bytes are given. Parses record ids of the form "prefix:suffix", reads
 * their type and suffix, and checks their stored form.
 */
#include "folian/records/ids.h"

#include <cmath>

#include "folian/unicode.h"

namespace folian::records {

std::string encodeId(double ms, std::span<const std::uint8_t> bytes) {
  std::string out(26, '0');
  // Ten base-32 digits hold 50 bits; the time is taken modulo 2^50.
  double t = std::isfinite(ms) && ms > 0 ? std::floor(ms) : 0;
  // 2^50, the range of ten 5-bit digits. The time digits come first, so ids sort by time within
  // that range.
  t = std::fmod(t, 1125899906842624.0);
  auto time = static_cast<std::uint64_t>(t);
  for (int i = 9; i >= 0; --i) {
    out[i] = kIdAlphabet[time & 31];
    time >>= 5;
  }
  // 80 random bits as sixteen 5-bit groups, most significant first.
  std::uint64_t hi = 0;  // bits 79..40
  std::uint64_t lo = 0;  // bits 39..0
  for (std::size_t i = 0; i < kIdRandomBytes; ++i) {
    // Bytes missing from a short span count as zero.
    std::uint64_t b = i < bytes.size() ? bytes[i] : 0;
    if (i < 5) hi = (hi << 8) | b;
    else lo = (lo << 8) | b;
  }
  for (int g = 0; g < 8; ++g) {
    // Shifting by 35, 30 and so on down to 0 takes eight 5-bit groups out of each 40-bit half. For
    // example, with bytes 1 to 5, `hi` is 0x0102030405 and its top group is 0.
    out[10 + g] = kIdAlphabet[(hi >> (35 - 5 * g)) & 31];
    out[18 + g] = kIdAlphabet[(lo >> (35 - 5 * g)) & 31];
  }
  return out;
}

std::string newId(double ms, std::optional<std::array<std::uint8_t, kIdRandomBytes>> random) {
  if (random) return encodeId(ms, *random);
  std::array<std::uint8_t, kIdRandomBytes> fallback{};
  auto now = static_cast<std::int64_t>(std::isfinite(ms) ? std::floor(ms) : 0);
  for (std::size_t i = 0; i < kIdRandomBytes; ++i) {
    // Byte i is the floored time times i + 7, modulo 256. For a time of 1000, byte 0 is 7000 mod
    // 256, which is 88. The adjustment below maps negative remainders into 0 to 255.
    std::int64_t v = (now * static_cast<std::int64_t>(i + 7)) % 256;
    fallback[i] = static_cast<std::uint8_t>(v < 0 ? v + 256 : v);
  }
  return encodeId(ms, fallback);
}

std::string typeOfId(std::string_view id) {
  // Without a colon, find returns npos and the whole id is taken as the prefix.
  std::string_view prefix = id.substr(0, id.find(':'));
  // These four prefixes all report as the type "item".
  if (prefix == "todo" || prefix == "event" || prefix == "note" || prefix == "item") return "item";
  return std::string(prefix);
}

std::string idSuffix(std::string_view id) {
  std::size_t colon = id.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(id.substr(colon + 1));
}

bool isRecordId(std::string_view id) {
  std::size_t colon = id.find(':');
  // The prefix must be non-empty and made only of the lowercase letters a to z, so "Folder:x" and
  // "fol-der:x" fail.
  if (colon == std::string_view::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i)
    if (id[i] < 'a' || id[i] > 'z') return false;
  std::string_view suffix = id.substr(colon + 1);
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < suffix.size()) {
    if (auto c = static_cast<unsigned char>(suffix[pos]); c < 0x80) {  // ASCII: one unit
      // ASCII space and the control characters tab through carriage return are refused.
      if (c == ' ' || (c >= '\t' && c <= '\r')) return false;
      ++pos;
      ++units;
      continue;
    }
    char32_t cp = unicode::nextCodePoint(suffix, pos);
    if (unicode::isWhiteSpace(cp)) return false;
    // Length is measured in UTF-16 units, so a character outside the Basic Multilingual Plane
    // counts as two toward the limit of 200.
    units += unicode::utf16Units(cp);
  }
  return units >= 1 && units <= 200;
}

}  // namespace folian::records
