// The native side of the wasm-against-native benchmark: answers the request
// files of a mix (core/bench/requests/mix.json) with a native session and
// prints one JSON line per kind of request, with the median thread CPU time
// of one pass over its file. web/bench/wasm.bench.ts sends the same files
// through the wasm module in the same run and prints the ratios.
//
//   folian_request_mix <mix.json> [<min batch ms> [<rounds>]]
//
// Before timing, one pass checks every answer: a request the core refuses
// makes the run fail, since its time would be the time of an error. The
// answers' total size goes with the times, so the two sides can be checked
// to have answered alike.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "folian/api.h"
#include "folian/json.h"
#include "generated_vault.h"

namespace {

using folian::json::Value;

double threadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return true;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

const std::string& vaultText(int records, int bodies) {
  static std::map<std::pair<int, int>, std::string> made;
  auto& text = made[{records, bodies}];
  if (text.empty()) text = folian::bench::generateVault(records, bodies);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: folian_request_mix <mix.json> [<min batch ms> [<rounds>]]\n");
    return 2;
  }
  const std::string manifestPath = argv[1];
  const double minBatchNs = (argc > 2 ? std::stod(argv[2]) : 30.0) * 1e6;
  const int rounds = argc > 3 ? std::max(1, std::stoi(argv[3])) : 5;
  const std::string folder = manifestPath.substr(0, manifestPath.find_last_of('/') + 1);

  std::string manifestText;
  if (!readFile(manifestPath, manifestText)) {
    std::fprintf(stderr, "cannot read %s\n", manifestPath.c_str());
    return 2;
  }
  auto manifest = folian::json::parse(manifestText);
  if (!manifest) {
    std::fprintf(stderr, "%s: %s\n", manifestPath.c_str(), manifest.error().message.c_str());
    return 2;
  }

  for (const Value& kind : (*manifest)["kinds"].items()) {
    const std::string& name = kind["name"].asString();
    std::string requestText;
    if (!readFile(folder + kind["requests"].asString(), requestText)) {
      std::fprintf(stderr, "%s: cannot read %s\n", name.c_str(), kind["requests"].asString().c_str());
      return 2;
    }
    const std::vector<std::string> requests = linesOf(requestText);

    folian::api::Session session;
    const Value& vault = kind["vault"];
    if (!vault.isNull()) {
      std::string loaded = session.loadDocumentBytes(
          vaultText(static_cast<int>(vault["records"].asNumber()), static_cast<int>(vault["bodies"].asNumber())));
      if (loaded.rfind("{\"ok\":true", 0) != 0) {
        std::fprintf(stderr, "%s: the vault did not load: %s\n", name.c_str(), loaded.c_str());
        return 1;
      }
    }

    // One answer buffer, reused, as the wasm module keeps one per session.
    std::string answer;
    std::size_t answerBytes = 0;
    for (const std::string& request : requests) {
      session.callInto(request, answer);
      if (answer.rfind("{\"ok\":true", 0) != 0) {
        std::fprintf(stderr, "%s: refused %s\n  %s\n", name.c_str(), request.substr(0, 200).c_str(),
                     answer.substr(0, 400).c_str());
        return 1;
      }
      answerBytes += answer.size();
    }

    std::size_t sink = 0;
    auto pass = [&] {
      for (const std::string& request : requests) {
        session.callInto(request, answer);
        sink += answer.size();
      }
    };
    int batch = 1;
    for (;;) {
      double start = threadCpuNs();
      for (int i = 0; i < batch; ++i) pass();
      if (threadCpuNs() - start >= minBatchNs / 4 || batch >= (1 << 20)) break;
      batch *= 2;
    }
    batch *= 4;
    std::vector<double> perPass;
    for (int r = 0; r < rounds; ++r) {
      double start = threadCpuNs();
      for (int i = 0; i < batch; ++i) pass();
      perPass.push_back((threadCpuNs() - start) / batch);
    }
    std::sort(perPass.begin(), perPass.end());
    std::printf("{\"kind\":%s,\"requests\":%zu,\"passNs\":%.1f,\"answerBytes\":%zu,\"sink\":%zu}\n",
                jsonString(name).c_str(), requests.size(), perPass[perPass.size() / 2], answerBytes, sink);
    std::fflush(stdout);
  }
  return 0;
}
