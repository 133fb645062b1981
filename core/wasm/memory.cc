// The C library's memcpy, memmove and memset for the WebAssembly build. The
// library's own are loops compiled without bulk memory, so a copy of many
// megabytes (an answer holding the whole document) went a word at a time.
// Blocks from kBulkFrom bytes take the engine's memory.copy and memory.fill;
// shorter ones stay loops, since the engine runs those instructions as a call
// out of the module, which costs more than copying a few words. Only this
// file is compiled with bulk memory (core/wasm/CMakeLists.txt), so every other
// copy calls these functions rather than becoming the instruction itself.
#include <cstddef>
#include <cstdint>

#if defined(__wasm_bulk_memory__)
namespace {

constexpr std::size_t kBulkFrom = 256;

// no_builtin: the loops must not be turned back into calls of the functions
// they implement.
__attribute__((no_builtin)) void copyForward(unsigned char* d, const unsigned char* s,
                                             std::size_t n) {
  for (; n >= 8; n -= 8, d += 8, s += 8) {
    std::uint64_t w;
    __builtin_memcpy(&w, s, 8);  // one unaligned load: a fixed size is never a call
    __builtin_memcpy(d, &w, 8);
  }
  while (n--) *d++ = *s++;
}

}  // namespace

extern "C" {

__attribute__((no_builtin)) void* memcpy(void* __restrict dest, const void* __restrict src,
                                         std::size_t n) {
  if (n >= kBulkFrom) return __builtin_memcpy(dest, src, n);
  copyForward(static_cast<unsigned char*>(dest), static_cast<const unsigned char*>(src), n);
  return dest;
}

__attribute__((no_builtin)) void* memmove(void* dest, const void* src, std::size_t n) {
  if (n >= kBulkFrom) return __builtin_memmove(dest, src, n);
  auto* d = static_cast<unsigned char*>(dest);
  const auto* s = static_cast<const unsigned char*>(src);
  if (d <= s || d >= s + n) {
    copyForward(d, s, n);
  } else {
    while (n--) d[n] = s[n];
  }
  return dest;
}

__attribute__((no_builtin)) void* memset(void* dest, int c, std::size_t n) {
  if (n >= kBulkFrom) return __builtin_memset(dest, c, n);
  auto* d = static_cast<unsigned char*>(dest);
  while (n--) *d++ = static_cast<unsigned char>(c);
  return dest;
}
}
#endif
