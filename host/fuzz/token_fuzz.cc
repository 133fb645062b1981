// Arbitrary bytes as a note-window token. A token passes only as 36 hexadecimal digits and
// hyphens; the address made from one that passes is on the app origin, loads the entry
// document, and carries the token unchanged as the `quarn-window` parameter.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "lib/assets.h"
#include "lib/note_windows.h"
#include "lib/origin.h"

using namespace folian::host;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view token(reinterpret_cast<const char*>(data), size);
  bool hexAndHyphens = token.size() == 36;
  for (char c : token) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    hexAndHyphens = hexAndHyphens && (hex || c == '-');
  }
  FUZZ_REQUIRE(isWindowToken(token) == hexAndHyphens);
  if (!hexAndHyphens) return 0;
  std::string url = appUrl(noteWindowPath(token));
  FUZZ_REQUIRE(isAppOrigin(url) && isLocalUrl(url));
  FUZZ_REQUIRE(assetPathOfUrl(url) == std::optional<std::string>("/index.html"));
  FUZZ_REQUIRE(url.ends_with("?quarn-window=" + std::string(token)));
  return 0;
}
