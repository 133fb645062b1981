// Arbitrary bytes as the file name a page suggests for a download. The saved name is one plain
// file name (no separator, no control character, never "." or ".."), and the target stays
// directly inside the downloads folder, also when earlier candidates are taken, each candidate a new one.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "lib/paths.h"

using namespace folian::host;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string name = safeDownloadName(text);
  FUZZ_REQUIRE(!name.empty() && name != "." && name != "..");
  for (unsigned char c : name) FUZZ_REQUIRE(c != '/' && c != '\\' && c >= 0x20 && c != 0x7f);

  constexpr std::string_view kFolder = "/downloads/";
  std::set<std::string> asked;
  std::string target = downloadTarget("/downloads", text, [&asked](const std::string& path) {
    asked.insert(path);
    return asked.size() <= 3;  // the first three candidates exist
  });
  FUZZ_REQUIRE(target.starts_with(kFolder));
  std::string_view saved = std::string_view(target).substr(kFolder.size());
  FUZZ_REQUIRE(saved.find('/') == std::string_view::npos && saved != "." && saved != "..");
  // Four different candidates: a taken name is never offered twice.
  FUZZ_REQUIRE(asked.size() == 4 && asked.contains(target));
  return 0;
}
