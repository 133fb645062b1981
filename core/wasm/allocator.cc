// The C++ allocation functions of the WebAssembly build. The C library's
// malloc is a general allocator whose every call walks its bins; a request's
// parse, its answer and the values in between make a dozen small allocations
// a call, which cost the module more than the call's own work. Blocks of up
// to kLargest bytes come from per-size free lists here instead: a block is
// taken from its list or cut from the end of a run, and given back to its
// list. Larger blocks go to malloc.
//
// A run is kRun bytes aligned to kRun, so the run a block lies in (its
// address shifted right) names its size in runClass; anything malloc gave
// lies in no run and has class 0. Runs are never given back: a freed block
// waits for the next allocation of its size. The module is single-threaded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kGrain = 8;
constexpr std::size_t kLargest = 256;
constexpr std::size_t kClasses = kLargest / kGrain + 1;  // class c holds blocks of c * kGrain bytes
constexpr unsigned kRunShift = 16;
constexpr std::size_t kRun = std::size_t{1} << kRunShift;
constexpr std::size_t kRuns = std::size_t{1} << (32 - kRunShift);  // of a 32-bit address space

struct FreeBlock {
  FreeBlock* next;
};

FreeBlock* freeList[kClasses];
char* runNext[kClasses];
char* runEnd[kClasses];
std::uint8_t runClass[kRuns];

static_assert(kClasses <= 255 && sizeof(void*) == 4, "the class table is for a 32-bit address space");

[[noreturn]] void outOfMemory() { __builtin_trap(); }

void* fromMalloc(std::size_t size) {
  void* p = std::malloc(size);
  if (!p) outOfMemory();
  return p;
}

__attribute__((noinline)) void* newRun(std::size_t c) {
  void* run = std::aligned_alloc(kRun, kRun);
  if (!run) outOfMemory();
  runClass[reinterpret_cast<std::uintptr_t>(run) >> kRunShift] = static_cast<std::uint8_t>(c);
  char* block = static_cast<char*>(run);
  runNext[c] = block + c * kGrain;
  runEnd[c] = block + kRun;
  return block;
}

inline void* allocate(std::size_t size) {
  if (size > kLargest) return fromMalloc(size);
  std::size_t c = size == 0 ? 1 : (size + kGrain - 1) / kGrain;
  if (FreeBlock* block = freeList[c]) {
    freeList[c] = block->next;
    return block;
  }
  char* next = runNext[c];
  std::size_t bytes = c * kGrain;
  if (next && static_cast<std::size_t>(runEnd[c] - next) >= bytes) {
    runNext[c] = next + bytes;
    return next;
  }
  return newRun(c);
}

inline void release(void* p) {
  if (!p) return;
  std::uint8_t c = runClass[reinterpret_cast<std::uintptr_t>(p) >> kRunShift];
  if (c == 0) {
    std::free(p);
    return;
  }
  auto* block = static_cast<FreeBlock*>(p);
  block->next = freeList[c];
  freeList[c] = block;
}

}  // namespace

// Blocks of size n are aligned to the largest power of two dividing
// c * kGrain (at least 8), which is all an object of n bytes can need: its
// alignment divides its size. Over-aligned requests keep the library's own
// functions, which pair aligned_alloc with free.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
