// Arbitrary bytes on the descriptor `folian backup --passphrase-fd` reads. The passphrase is the
// first line exactly (the newline and a CR before it dropped), read no further than the limit;
// anything that is not UTF-8 text is refused with its message, never passed on.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "backup_input.h"
#include "folian/unicode.h"
#include "fuzz_check.h"

using namespace folian;
using namespace folian::cli;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A pipe holds 64 KiB; the fuzzer's inputs stay below that.
  if (size > 60000) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  int ends[2];
  FUZZ_REQUIRE(::pipe(ends) == 0);
  FUZZ_REQUIRE(::write(ends[1], input.data(), input.size()) == static_cast<ssize_t>(input.size()));
  ::close(ends[1]);
  Passphrase passphrase = passphraseFromDescriptor(ends[0]);
  ::close(ends[0]);

  std::string line(input.substr(0, input.find('\n')));
  if (line.ends_with('\r')) line.pop_back();
  FUZZ_REQUIRE(passphrase.text.has_value() == passphrase.problem.empty());
  if (!unicode::isValidUtf8(line)) {
    FUZZ_REQUIRE(!passphrase.text && passphrase.problem == "The passphrase is not valid UTF-8 text.");
  } else {
    FUZZ_REQUIRE(passphrase.text == line);
  }
  return 0;
}
