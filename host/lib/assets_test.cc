/*
 * Tests the asset chain one stage at a time. Tables of cases check URL-to-path mapping and content
 * types, and a small hand-built table checks whole responses. The generated table is checked for
 * order, decompression and lookup. The last two tests hold both the built entry document and the
 * source page that FOLIAN_WEB_INDEX names to the policy the server sends as a header.
 */
#include "lib/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "lib/settings.h"

namespace folian::host {
namespace {

TEST(AssetPath, RequestUrlsMapToTablePaths) {
  struct Case {
    const char* url;
    std::optional<std::string> path;
  } cases[] = {
      {"quarn://localhost/", "/index.html"},
      {"quarn://localhost", "/index.html"},
      {"quarn://localhost/?quarn-window=abc", "/index.html"},
      {"quarn://localhost/index.html?quarn-window=abc#top", "/index.html"},
      {"quarn://localhost/assets/index-1.js", "/assets/index-1.js"},
      {"quarn://localhost/fonts/a%20b.woff2", "/fonts/a b.woff2"},
      {"QUARN://LOCALHOST/favicon.svg", "/favicon.svg"},
      {"quarn://localhost/assets/", "/assets/"},  // not a file; the lookup misses it
      {"quarn://localhost:1/index.html", std::nullopt},
      {"quarn://localhostx/index.html", std::nullopt},
      {"quarn://other/index.html", std::nullopt},
      {"http://quarn.localhost/index.html", std::nullopt},
      {"quarn://localhost/a%2", std::nullopt},
      {"quarn://localhost/a%zz", std::nullopt},
      {"quarn://localhost/a%00b", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(assetPathOfUrl(c.url), c.path) << c.url;
}

TEST(AssetContentType, FromTheExtension) {
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-AB.js", "text/javascript; charset=utf-8"},
      {"/assets/index.CSS", "text/css; charset=utf-8"},
      {"/assets/folian_core-9M.wasm", "application/wasm"},
      {"/favicon.svg", "image/svg+xml"},
      {"/fonts/inter-latin.woff2", "font/woff2"},
      {"/pdf/cmaps/78-H.bcmap", "application/octet-stream"},
      {"/licenses/LICENSE", "application/octet-stream"},
      {"/dir.d/file", "application/octet-stream"},
      {"/brand/icon-256.png", "image/png"},
      {"/licenses/fonts.txt", "text/plain; charset=utf-8"},
  };
  for (const Case& c : cases) EXPECT_EQ(contentTypeFor(c.path), c.type) << c.path;
}

std::string compress(const std::string& text) {
  // The extra 16 bytes are headroom beyond the encoder's bound. size goes in as that capacity and
  // comes back as the compressed length, and the string is trimmed to it.
  std::string out(BrotliEncoderMaxCompressedSize(text.size()) + 16, '\0');
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_DEFAULT_MODE, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// A small table in the generator's layout, sorted by path.
class AssetTable : public ::testing::Test {
 protected:
  // Paths are added in sorted order because findAsset's binary search relies on it; the damaged
  // stylesheet sits between two good entries.
  void SetUp() override {
    add("/assets/app.js", "console.log('app');");
    add("/assets/broken.css", "body{}", true);
    add("/index.html", "<!doctype html><title>x</title>");
  }
  void add(std::string path, std::string text, bool corrupt = false) {
    paths_.push_back(std::move(path));
    data_.push_back(compress(text));
    // Only the stream is cut; the recorded size stays that of the full text.
    if (corrupt) data_.back().pop_back();  // a truncated stream does not decode
    sizes_.push_back(text.size());
    // The table is rebuilt after every add because growing paths_ and data_ can move their
    // strings. A short string's characters move with it, which would leave earlier entries' views
    // and pointers on old storage.
    table_.clear();
    for (std::size_t i = 0; i < paths_.size(); ++i) {
      table_.push_back({paths_[i], reinterpret_cast<const unsigned char*>(data_[i].data()),
                        data_[i].size(), sizes_[i]});
    }
  }
  std::vector<std::string> paths_;
  std::vector<std::string> data_;
  std::vector<std::size_t> sizes_;
  std::vector<EmbeddedAsset> table_;
};

// Returns the value of the first header with that name, or nothing, so a test can tell a missing
// header apart from any value.
std::optional<std::string> headerOf(const AssetResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

TEST_F(AssetTable, AnswersDecompressedFilesWithThePolicyOnHtmlOnly) {
  // The bare origin with only a query resolves to the entry document, so this checks the "/"
  // mapping, decompression and the HTML policy together.
  AssetResponse page = answerAssetRequest(table_, "quarn://localhost/?quarn-window=1");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<!doctype html><title>x</title>");
  EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
  EXPECT_EQ(headerOf(page, "Content-Security-Policy"), std::string(kContentSecurityPolicy));

  // The query is dropped before lookup; a script gets the base headers but no policy.
  AssetResponse script = answerAssetRequest(table_, "quarn://localhost/assets/app.js?v=2");
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.body, "console.log('app');");
  EXPECT_EQ(script.contentType, "text/javascript; charset=utf-8");
  EXPECT_EQ(headerOf(script, "Content-Security-Policy"), std::nullopt);
  EXPECT_EQ(headerOf(script, "X-Content-Type-Options"), "nosniff");
}

TEST_F(AssetTable, MissingForeignAndDamagedEntriesAreNotFound) {
  // Each URL fails at a different step: a missing entry, a damaged stream, a folder path, a
  // near-miss name and another host. ".." and a doubled slash are not resolved, so they miss the
  // table.
  for (const char* url :
       {"quarn://localhost/assets/missing.js", "quarn://localhost/assets/broken.css",
        "quarn://localhost/assets", "quarn://localhost/index.htm", "quarn://other/index.html",
        "quarn://localhost/../index.html", "quarn://localhost//index.html"}) {
    AssetResponse response = answerAssetRequest(table_, url);
    EXPECT_EQ(response.status, 404) << url;
    EXPECT_EQ(headerOf(response, "Content-Security-Policy"), std::nullopt) << url;
  }
}

std::string metaPolicyOf(const std::string& html) {
  std::smatch match;
  // Matches only an http-equiv attribute followed by whitespace and then a content attribute, in
  // that order; the policy is the quoted content.
  static const std::regex meta(R"re(http-equiv="Content-Security-Policy"\s+content="([^"]*)")re");
  return std::regex_search(html, match, meta) ? match[1].str() : "";
}

TEST(EmbeddedAssets, EveryEntryDecompressesAndTheEntryDocumentCarriesThePolicy) {
  std::span<const EmbeddedAsset> table = embeddedAssets();
  ASSERT_FALSE(table.empty());
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i > 0) {
      // Strictly increasing paths prove the order findAsset needs and that no path appears twice.
      EXPECT_LT(table[i - 1].path, table[i].path);
    }
    EXPECT_TRUE(decompressAsset(table[i]).has_value()) << table[i].path;
    EXPECT_EQ(findAsset(table, table[i].path), &table[i]);
  }
  const EmbeddedAsset* index = findAsset(table, "/index.html");
  ASSERT_NE(index, nullptr);
  // The meta tag in the built page must equal the header answerAssetRequest adds, so the page and
  // its response carry one policy.
  EXPECT_EQ(metaPolicyOf(*decompressAsset(*index)), kContentSecurityPolicy);
}

TEST(EmbeddedAssets, TheSourceEntryDocumentCarriesTheSamePolicy) {
  // The same comparison on the source page, so the source and the built table are each held to the
  // constant.
  std::ifstream file(FOLIAN_WEB_INDEX);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(metaPolicyOf(text.str()), kContentSecurityPolicy);
}

}  // namespace
}  // namespace folian::host
