#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The built front end, compiled into the program as brotli-compressed files.
namespace folian::host {

struct EmbeddedAsset {
  std::string_view path;  // "/index.html", "/assets/…"
  const unsigned char* data;
  std::size_t size;
  std::size_t originalSize;
};

// The generated table, sorted by path.
std::span<const EmbeddedAsset> embeddedAssets();

// The content type served for a path, from its extension; "application/octet-stream" when the
// extension is unknown.
std::string_view contentTypeFor(std::string_view path);

// The table path a request URL names: the path without query or fragment, percent-escapes
// decoded, "/" meaning "/index.html". Nothing when the URL is not on the app scheme's
// localhost origin or its path does not decode.
std::optional<std::string> assetPathOfUrl(std::string_view url);

// The entry of `table` with exactly this path.
const EmbeddedAsset* findAsset(std::span<const EmbeddedAsset> table, std::string_view path);

// The original bytes of an entry; nothing when they do not decompress to the recorded size.
std::optional<std::string> decompressAsset(const EmbeddedAsset& asset);

struct AssetResponse {
  int status = 404;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The complete answer to a request for `url` from `table`: 200 with the decompressed file, its
// content type and headers (the content security policy on HTML), or 404.
AssetResponse answerAssetRequest(std::span<const EmbeddedAsset> table, std::string_view url);

}  // namespace folian::host
