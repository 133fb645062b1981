#pragma once

#include <cstdio>
#include <cstdlib>

// A broken promise in a fuzz target: names it and aborts, so libFuzzer keeps the input.
#define FUZZ_REQUIRE(condition)                                                      \
  do {                                                                               \
    if (!(condition)) {                                                              \
      std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition);   \
      std::abort();                                                                  \
    }                                                                                \
  } while (false)
