/*
 * Serves the front end compiled into the program. A request URL is reduced to a table path, the
 * path is found by binary search in a table sorted by path, and the entry is brotli-decompressed
 * to its recorded size. The content type comes from the path's extension. answerAssetRequest runs
 * that chain, and any step that yields nothing (foreign origin, bad escape, missing entry, damaged
 * data) ends in the same plain-text 404.
 */
#include "lib/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>

#include "lib/settings.h"

namespace folian::host {
namespace {

struct TypeByExtension {
  std::string_view extension;
  std::string_view type;
};

// Searched in order against an already lower-cased extension; any extension not listed is served
// as application/octet-stream.
constexpr std::array<TypeByExtension, 21> kContentTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json; charset=utf-8"},
    {".map", "application/json; charset=utf-8"},
    {".webmanifest", "application/manifest+json; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".avif", "image/avif"},
    {".ico", "image/x-icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
}};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A '%' needs two characters after it. In "a%2" the '%' sits at 1, and 1 + 2 = 3 reaches the
    // size 3, so the whole path fails rather than keeping a partial escape.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hexValue(text[i + 1]);
    int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // "%20" gives 2 * 16 + 0 = 32, a space. Skipping both digits means a decoded '%' is never read
    // as the start of another escape.
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace

std::string_view contentTypeFor(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  // The extension keeps its dot and is lower-cased, so ".CSS" finds the ".css" entry; a dot only
  // in a folder name, as in "/dir.d/file", gives no extension at all.
  std::string extension(name.substr(dot));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const TypeByExtension& entry : kContentTypes) {
    if (entry.extension == extension) return entry.type;
  }
  return "application/octet-stream";
}

std::optional<std::string> assetPathOfUrl(std::string_view url) {
  std::string origin = std::string(kAppScheme) + "://" + std::string(kAppHost);
  if (url.size() < origin.size() ||
      !std::equal(origin.begin(), origin.end(), url.begin(),
                  [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); })) {
    return std::nullopt;
  }
  std::string_view rest = url.substr(origin.size());
  // The query and fragment are cut before decoding, so an escaped '?' or '#' stays part of the
  // path.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.empty()) rest = "/";
  if (!rest.starts_with('/')) return std::nullopt;  // a port, user info or a longer host name
  // Escapes are decoded once, and ".." or doubled slashes are not resolved, so such a path simply
  // misses in the table lookup.
  std::optional<std::string> path = percentDecode(rest);
  if (!path || path->find('\0') != std::string::npos) return std::nullopt;
  if (*path == "/") return "/" + std::string(kEntryDocument);
  return path;
}

const EmbeddedAsset* findAsset(std::span<const EmbeddedAsset> table, std::string_view path) {
  // lower_bound needs the table sorted by path in this same string_view order; the equality check
  // then turns the nearest entry into an exact match or nullptr.
  auto it = std::lower_bound(table.begin(), table.end(), path,
                             [](const EmbeddedAsset& a, std::string_view p) { return a.path < p; });
  return it != table.end() && it->path == path ? &*it : nullptr;
}

std::optional<std::string> decompressAsset(const EmbeddedAsset& asset) {
  // The buffer has the recorded size, and decodedSize goes in as its capacity and comes back as
  // the bytes written. A truncated stream, or one that decodes to a different length, gives
  // nothing.
  std::string out(asset.originalSize, '\0');
  std::size_t decodedSize = out.size();
  BrotliDecoderResult result = BrotliDecoderDecompress(asset.size, asset.data, &decodedSize,
                                                       reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decodedSize != asset.originalSize) {
    return std::nullopt;
  }
  return out;
}

AssetResponse answerAssetRequest(std::span<const EmbeddedAsset> table, std::string_view url) {
  AssetResponse response;
  // These three headers go on every response, the 404 included.
  response.headers = {{"X-Content-Type-Options", "nosniff"},
                      {"Referrer-Policy", "no-referrer"},
                      {"Cache-Control", "no-cache"}};
  std::optional<std::string> path = assetPathOfUrl(url);
  const EmbeddedAsset* asset = path ? findAsset(table, *path) : nullptr;
  std::optional<std::string> body = asset ? decompressAsset(*asset) : std::nullopt;
  if (!body) {
    response.status = 404;
    response.contentType = "text/plain; charset=utf-8";
    response.body = "Not found\n";
    return response;
  }
  response.status = 200;
  response.contentType = std::string(contentTypeFor(asset->path));
  // Only the ".html" extension maps to text/html, so the content security policy goes on pages and
  // never on scripts, styles or images.
  if (response.contentType.starts_with("text/html")) {
    response.headers.emplace_back("Content-Security-Policy", std::string(kContentSecurityPolicy));
  }
  response.body = std::move(*body);
  return response;
}

}  // namespace folian::host
