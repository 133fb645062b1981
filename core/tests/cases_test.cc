// Runs the shared case files through the native command boundary. The same
// files run against the WebAssembly module in the front end's tests, so both
// builds answer every case alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "documents/utf16.h"
#include "folian/api.h"
#include "folian/json.h"

namespace folian {
namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::filesystem::path> caseFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(FOLIAN_CASES_DIR))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Every file in the cases folder, read when the test runs, so a new file
// needs no registration.
TEST(SharedCases, AnswersEveryCaseOfEveryFile) {
  std::vector<std::filesystem::path> files = caseFiles();
  ASSERT_FALSE(files.empty());
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    auto file = json::parse(readFile(path));
    ASSERT_TRUE(file.ok()) << path << ": " << file.error().message;
    const json::Array& cases = (*file)["cases"].items();
    ASSERT_FALSE(cases.empty()) << path;
    api::Session session;
    for (const json::Value& c : cases) {
      const std::string& name = c["name"].asString();
      std::string request =
          c["raw"].isString() ? c["raw"].asString() : json::write(c["request"]);
      std::string response = session.call(request);
      auto actual = json::parse(response);
      ASSERT_TRUE(actual.ok()) << name << ": response is not JSON: " << response;
      EXPECT_TRUE(json::deepEqual(*actual, c["response"]))
          << name << "\n  request:  " << request
          << "\n  expected: " << json::write(c["response"]) << "\n  actual:   " << response;
    }
  }
}

// `nodes` with each text answered as offsets into `source` given its text,
// as the page fills them in.
json::Value filledSlices(const json::Value& nodes, std::u16string_view source) {
  if (nodes.isArray()) {
    json::Array out;
    for (const json::Value& node : nodes.items()) out.push_back(filledSlices(node, source));
    return json::Value(std::move(out));
  }
  if (!nodes.isObject()) return nodes;
  const json::Value* at = nodes.find("at");
  if (nodes["type"].asString() == "text" && at) {
    auto from = static_cast<std::size_t>(at->asNumber());
    auto length = static_cast<std::size_t>(nodes["n"].asNumber());
    return json::Value::object({{"type", "text"}, {"v", documents::toUtf8(source.substr(from, length))}});
  }
  json::Members out;
  for (const auto& [key, value] : nodes.members()) out.emplace_back(key, filledSlices(value, source));
  return json::Value(std::move(out));
}

// The byte-level read of a text answers each md.blocks case of the markdown
// file exactly as the JSON command does, once its slices are filled in.
TEST(SharedCases, MarkdownBlocksFromBytesAnswerAsTheCommand) {
  auto file = json::parse(readFile(std::filesystem::path(FOLIAN_CASES_DIR) / "markdown.json"));
  ASSERT_TRUE(file.ok()) << file.error().message;
  api::Session session;
  int read = 0;
  int sliced = 0;
  for (const json::Value& c : (*file)["cases"].items()) {
    const json::Value& request = c["request"];
    const json::Value* foreign = request.find("foreign");
    if (request["cmd"].asString() != "md.blocks" || !request["text"].isString() ||
        (foreign && !foreign->isBool()))
      continue;
    ++read;
    const std::string& text = request["text"].asString();
    std::string response = session.markdownBlocksBytes(text, foreign && foreign->asBool());
    auto actual = json::parse(response);
    ASSERT_TRUE(actual.ok()) << c["name"].asString() << ": " << response;
    json::Value filled = json::Value::object(
        {{"ok", (*actual)["ok"]}, {"value", filledSlices((*actual)["value"], documents::toUtf16(text))}});
    EXPECT_TRUE(json::deepEqual(filled, c["response"])) << c["name"].asString() << "\n  actual: " << response;
    if (actual->find("slices")) ++sliced;
  }
  EXPECT_GT(read, 0);
  EXPECT_GT(sliced, 0);
}

}  // namespace
}  // namespace folian
