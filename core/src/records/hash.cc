/*
 * Computes SHA-1 digests, their lowercase hex text, and Git's blob hash: SHA-1 over the header
 * "blob", the decimal byte length and a NUL, then the content. Sha1 gathers input into 64-byte
 * blocks and compresses each full block into its five-word state. finish then pads the tail with
 * the bit length and emits the digest big-endian. finish consumes the buffered block and the
 * state, so each Sha1 object serves one message, and sha1 and blobHash each build a fresh one.
 */
#include "folian/records/hash.h"

#include <algorithm>
#include <cstring>

namespace folian::records {
namespace {

// The shift count must lie between 1 and 31, since a shift by 32 is undefined for a 32-bit value.
// The callers use 1, 5 and 30.
constexpr std::uint32_t rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

class Sha1 {
 public:
  void update(std::string_view data) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
    std::size_t n = data.size();
    length_ += n;
    // Bytes left over from an earlier call are topped up to a full block first. If the input runs
    // out before the block fills, they stay buffered for the next call.
    if (used_ > 0) {
      std::size_t take = std::min(n, sizeof(block_) - used_);
      std::memcpy(block_ + used_, p, take);
      used_ += take;
      p += take;
      n -= take;
      if (used_ < sizeof(block_)) return;
      compress(block_);
      used_ = 0;
    }
    // Whole blocks are read where they lie: a long text is not copied first.
    for (; n >= sizeof(block_); p += sizeof(block_), n -= sizeof(block_)) compress(p);
    std::memcpy(block_, p, n);
    used_ = n;
  }

  Sha1Digest finish() {
    // The length is counted in bytes and converted to bits here, so it fits the 64-bit field for
    // any input below 2^61 bytes.
    std::uint64_t bits = length_ * 8;
    block_[used_++] = 0x80;
    // After the 0x80 marker the last 8 bytes must hold the length. With 56 bytes buffered the
    // marker makes 57, more than 56, so the block is padded out and a second block carries the
    // length. With 55 bytes buffered the marker fills position 55 and the length still fits.
    if (used_ > 56) {
      std::memset(block_ + used_, 0, sizeof(block_) - used_);
      compress(block_);
      used_ = 0;
    }
    std::memset(block_ + used_, 0, 56 - used_);
    // The bit length is written big-endian into bytes 56 to 63.
    for (int i = 0; i < 8; ++i) block_[56 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    compress(block_);
    Sha1Digest out;
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<std::uint8_t>(h_[i] >> (24 - 8 * j));
    return out;
  }

 private:
  // The four groups of twenty rounds run as loops of their own, so no round
  // chooses its function and constant at run time.
  void compress(const std::uint8_t* block) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i)
      w[i] = (std::uint32_t{block[4 * i]} << 24) | (std::uint32_t{block[4 * i + 1]} << 16) |
             (std::uint32_t{block[4 * i + 2]} << 8) | std::uint32_t{block[4 * i + 3]};
    // Expands the 16 input words to the 80-word schedule, each new word being the one-bit rotation
    // of the XOR of four earlier words.
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
    // One round: the new `a` is built from the old values, then the five registers shift down one
    // place, with `b` rotated by 30 on its way to `c`.
    auto step = [&](std::uint32_t f, std::uint32_t k, std::uint32_t word) {
      std::uint32_t t = rotl(a, 5) + f + e + k + word;
      e = d, d = c, c = rotl(b, 30), b = a, a = t;
    };
    for (int i = 0; i < 20; ++i) step(d ^ (b & (c ^ d)), 0x5A827999, w[i]);
    for (int i = 20; i < 40; ++i) step(b ^ c ^ d, 0x6ED9EBA1, w[i]);
    for (int i = 40; i < 60; ++i) step((b & c) | (d & (b | c)), 0x8F1BBCDC, w[i]);
    for (int i = 60; i < 80; ++i) step(b ^ c ^ d, 0xCA62C1D6, w[i]);
    h_[0] += a, h_[1] += b, h_[2] += c, h_[3] += d, h_[4] += e;
  }

  // The standard SHA-1 initial state.
  std::uint32_t h_[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::uint8_t block_[64] = {};
  // `used_` counts the bytes buffered in `block_`, from 0 to 63 between calls, and `length_`
  // counts every byte ever passed to update.
  std::size_t used_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace

Sha1Digest sha1(std::string_view data) {
  Sha1 h;
  h.update(data);
  return h.finish();
}

std::string toHex(const Sha1Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(40);
  for (std::uint8_t b : digest) {
    // High nibble first, so each byte becomes two lowercase characters and a 20-byte digest
    // becomes 40.
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

std::string blobHash(std::string_view text) {
  Sha1 h;
  // The header counts bytes, not characters, so a two-byte UTF-8 character gives "blob 2".
  std::string header = "blob " + std::to_string(text.size());
  header.push_back('\0');
  h.update(header);
  h.update(text);
  return toHex(h.finish());
}

}  // namespace folian::records
