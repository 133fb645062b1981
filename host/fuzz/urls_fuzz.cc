// Arbitrary bytes as an address: the navigation guard's local-URL check, the app-origin check
// and the asset path a scheme request names. The wider forms only add to the narrower ones;
// what counts as the app origin is quarn://localhost with no port; the guard lets through
// nothing else off the app origin than the app's own blob URLs; and a request is answered from
// the table only on the app origin, by a path that begins with "/" and holds no NUL.
#include <brotli/encode.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "lib/assets.h"
#include "lib/origin.h"

using namespace folian::host;

namespace {

// A table of two small files, compressed as the build compresses the front end.
struct Table {
  std::vector<std::string> packed;
  std::vector<EmbeddedAsset> assets;

  Table() {
    const std::string_view files[][2] = {{"/assets/app.js", "export {};\n"},
                                         {"/index.html", "<!doctype html><title>t</title>\n"}};
    packed.reserve(std::size(files));
    for (const auto& file : files) {
      std::string out(BrotliEncoderMaxCompressedSize(file[1].size()), '\0');
      std::size_t size = out.size();
      BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                            file[1].size(), reinterpret_cast<const std::uint8_t*>(file[1].data()),
                            &size, reinterpret_cast<std::uint8_t*>(out.data()));
      out.resize(size);
      packed.push_back(std::move(out));
      assets.push_back({file[0], reinterpret_cast<const unsigned char*>(packed.back().data()),
                        packed.back().size(), file[1].size()});
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Table table;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const AppOriginForms overHttp{.overHttp = true};

  bool app = isAppOrigin(text);
  bool local = isLocalUrl(text);
  FUZZ_REQUIRE(!app || local);
  FUZZ_REQUIRE(!app || isAppOrigin(text, overHttp));
  FUZZ_REQUIRE(!local || isLocalUrl(text, overHttp));
  FUZZ_REQUIRE(!isAppOrigin(text, overHttp) || isLocalUrl(text, overHttp));
  if (app) {
    std::optional<UrlParts> parts = parseUrl(text);
    FUZZ_REQUIRE(parts && parts->scheme == "quarn" && parts->host == "localhost" && !parts->hasPort);
  }
  if (local && !app) FUZZ_REQUIRE(text.starts_with("blob:quarn://localhost/"));

  std::optional<std::string> path = assetPathOfUrl(text);
  if (path) {
    FUZZ_REQUIRE(app);
    FUZZ_REQUIRE(!path->empty() && path->front() == '/');
    FUZZ_REQUIRE(path->find('\0') == std::string::npos);
  }
  AssetResponse response = answerAssetRequest(table.assets, text);
  FUZZ_REQUIRE(response.status == 200 || response.status == 404);
  if (response.status == 200) {
    FUZZ_REQUIRE(path && findAsset(table.assets, *path) != nullptr);
    bool html = response.contentType.starts_with("text/html");
    bool policy = false;
    for (const auto& header : response.headers) policy |= header.first == "Content-Security-Policy";
    FUZZ_REQUIRE(html == policy);
  }
  return 0;
}
