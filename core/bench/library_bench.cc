// The documents list at size: `library.list` through the command boundary on
// a generated vault of 19,499 notes in 500 folders (with the root, the
// 20,000 records a vault may hold) against the same call on 975 notes in 25
// folders, each call returning the same number of rows. Both vaults hold the
// same 60 notes of one rare issuer, the same 100 stars and 39 notes in the
// folder listed, so every request below answers alike in size at both
// scales. The state stays the same between calls, as it does while the
// user types; the last pair shows the first call after an edit, which builds
// the state's index again (reusing every unchanged document's search text).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "folian/api.h"
#include "ratio_reporter.h"

namespace {

const char* kWords[] = {"Elektro", "račun", "najemnina", "Telekom", "voda", "plin", "zdravnik", "zobozdravnik",
                        "avto", "servis", "garancija", "pogodba", "polica", "potni", "list", "šola", "vrtec",
                        "Hranilnica", "trgovina", "Mercator", "Petrol", "dom", "stanovanje", "ogrevanje"};
const char* kIssuers[] = {"Elektro Vrhnika", "Telemach", "JP Voda", "Zdravstveni dom", "Avto Hrast",
                          "Hranilnica Lon", "Petrol", "Energija plus", "Občina", "Dimnikar Jože"};
const char* kCategories[] = {"Invoice", "Bill", "Contract", "Identity", "Insurance",
                             "Receipt", "Warranty", "Certificate", "Other"};
constexpr int kRareIssuers = 60;
constexpr int kStars = 100;
constexpr int kBig = 19499;
constexpr int kSmall = 975;

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string stampOf(int i, int hour) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "20%02d-%02d-%02dT%02d:%02d:00", 20 + i % 7, 1 + i % 12, 1 + i % 28, hour,
                i % 60);
  return buf;
}

// A vault of `notes` notes spread over `folders` folders under the root;
// every 25th note has a PDF or a photo, all have details.
std::string generateVault(int notes, int folders) {
  const std::string common = R"(,"aliases":[],"archived":null,"createdBy":"manual","updatedBy":"manual")";
  std::string out = R"({"version":2,"recs":[)";
  out += R"({"id":"folder:notes-inbox","type":"folder","slug":"notes-inbox","title":"Vault","created":"2026-01-01T00:00:00","updated":"2026-01-01T00:00:00","tree":"notes","parent":null,"dir":"inbox","role":"inbox","locked":true)" +
         common + "}";
  for (int f = 0; f < folders; ++f) {
    std::string slug = "f" + std::to_string(f);
    out += R"(,{"id":"folder:)" + slug + R"(","type":"folder","slug":")" + slug + R"(","title":"Folder )" +
           std::to_string(f) + R"(","created":"2026-01-01T00:00:00","updated":"2026-01-01T00:00:00","tree":"notes","parent":"folder:notes-inbox","dir":")" +
           slug + R"(","locked":false)" + common + "}";
  }
  std::string attachments;
  int rareEvery = notes / kRareIssuers;
  for (int i = 0; i < notes; ++i) {
    std::string id = "note:n" + std::to_string(i);
    std::string title = std::string(kWords[i % 24]) + " " + kWords[(i * 7 + 3) % 24] + " " + std::to_string(i);
    std::string issuer = i % rareEvery == 0 && i / rareEvery < kRareIssuers ? "Kovinar Lipa" : kIssuers[i % 10];
    std::string expires = i % 5 == 0 ? "2027-0" + std::to_string(1 + i % 9) + "-15" : "";
    std::string details = R"({"category":")" + std::string(kCategories[i % 9]) + R"(","issuer":")" + issuer +
                          R"(","issued":"","expires":")" + expires + R"(","reference":"R-)" + std::to_string(i) +
                          R"(","tags":"home, )" + kWords[i % 24] + R"("})";
    out += R"(,{"id":")" + id + R"(","type":"item","slug":"n)" + std::to_string(i) + R"(","title":)" +
           quoted(title) + R"(,"created":")" + stampOf(i, 9) + R"(","updated":")" + stampOf(i * 13, 17) +
           R"(","body":{"folder":"folder:f)" + std::to_string(i % folders) +
           R"(","properties":[{"id":"quarn-product-details","name":"Record details","type":"text","value":)" +
           quoted(details) + "}]}" + common + "}";
    if (i % 25 == 0) {
      bool pdf = i % 50 == 0;
      attachments += std::string(attachments.empty() ? "" : ",") + R"({"id":"a)" + std::to_string(i) +
                     R"(","note":")" + id + R"(","name":"scan-)" + std::to_string(i) +
                     (pdf ? R"(.pdf","mime":"application/pdf")" : R"(.jpg","mime":"image/jpeg")") +
                     R"(,"size":3,"data":"YWJj","added":"2026-01-01T00:00:00"})";
    }
  }
  std::string bookmarks;
  for (int s = 0; s < kStars; ++s)
    bookmarks += std::string(s ? "," : "") + R"({"id":"s)" + std::to_string(s) +
                 R"(","parent":null,"label":"","kind":"note","target":"note:n)" + std::to_string(s * 7) + R"("})";
  out += R"(],"bodies":[],"activity":[],"meta":{"schemaVersion":4,"seedVersion":0,"rev":1,"origin":"baseline","writes":0},"prefs":{},"notebook":{"attachments":[)" +
         attachments + R"(],"bookmarks":[)" + bookmarks + "]}}";
  return out;
}

std::unique_ptr<folian::api::Session> sessionWith(int notes, int folders) {
  auto session = std::make_unique<folian::api::Session>();
  std::string answer = session->loadDocumentBytes(generateVault(notes, folders));
  if (answer.find("\"ok\":true") == std::string::npos) {
    std::fprintf(stderr, "load failed: %s\n", answer.c_str());
    std::abort();
  }
  return session;
}

folian::api::Session& vault(int notes) {
  static std::unique_ptr<folian::api::Session> big = sessionWith(kBig, 500);
  static std::unique_ptr<folian::api::Session> small = sessionWith(kSmall, 25);
  return notes == kBig ? *big : *small;
}

std::string listRequest(const std::string& fields) {
  return R"({"cmd":"library.list","today":"2026-12-15","limit":50)" + fields + "}";
}

// One list request per iteration; the first call, which builds the state's
// index, runs before timing starts.
void list(benchmark::State& state, int notes, const std::vector<std::string>& requests) {
  folian::api::Session& session = vault(notes);
  for (const std::string& r : requests) session.call(r);
  for (auto _ : state)
    for (const std::string& r : requests) benchmark::DoNotOptimize(session.call(r).size());
}

const std::vector<std::pair<const char*, std::vector<std::string>>>& scenarios() {
  static const std::vector<std::pair<const char*, std::vector<std::string>>> list = {
      {"All", {listRequest("")}},
      {"Recent", {listRequest(R"(,"view":"recent")")}},
      {"Starred", {listRequest(R"(,"view":"starred")")}},
      {"Title", {listRequest(R"(,"sort":"title")")}},
      {"Category", {listRequest(R"(,"category":"Invoice")")}},
      {"Folder", {listRequest(R"(,"folder":"folder:f7")")}},
      {"Search", {listRequest(R"(,"query":"kovinar")")}},
      {"SearchStarred", {listRequest(R"(,"view":"starred","query":"a")")}},
      // A word in a ninth of all documents: its exact count costs a test of
      // each candidate, so this one grows with the matches.
      {"SearchCommon", {listRequest(R"(,"query":"invoice")")}},
      {"Typing",
       {listRequest(R"(,"query":"K")"), listRequest(R"(,"query":"Ko")"), listRequest(R"(,"query":"Kov")"),
        listRequest(R"(,"query":"Kovi")"), listRequest(R"(,"query":"Kovin")"),
        listRequest(R"(,"query":"Kovina")"), listRequest(R"(,"query":"Kovinar")")}},
  };
  return list;
}

// The first list after a one-record edit: a new state, so a new index.
void listAfterEdit(benchmark::State& state, int notes, const std::string& request) {
  folian::api::Session& session = vault(notes);
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string title = "Edited " + std::to_string(++n);
    std::string op =
        R"({"cmd":"op","call":{"opId":"e)" + std::to_string(n) +
        R"(","op":"manual.apply","at":"2026-12-15T10:00:00","actor":{"who":"manual"},"args":{"changes":[{"kind":"rec","id":"note:n1","before":null,"after":{"id":"note:n1","type":"item","slug":"n1","title":")" +
        title +
        R"(","aliases":[],"archived":null,"created":"2026-01-01T09:00:00","createdBy":"manual","updated":"2026-12-15T10:00:00","updatedBy":"manual","body":{"folder":"folder:f1"}}}]}}})";
    session.call(op);
    state.ResumeTiming();
    benchmark::DoNotOptimize(session.call(request).size());
  }
}

const std::vector<std::pair<const char*, std::string>>& afterEdit() {
  static const std::vector<std::pair<const char*, std::string>> list = {
      {"BM_ListAfterEdit", listRequest("")}, {"BM_SearchAfterEdit", listRequest(R"(,"query":"kovinar")")}};
  return list;
}

void registerAll() {
  for (const auto& [name, requests] : scenarios()) {
    for (int notes : {kBig, kSmall}) {
      std::string label = std::string("BM_List") + name + "/" + std::to_string(notes);
      benchmark::RegisterBenchmark(label.c_str(), [notes, requests = requests](benchmark::State& s) {
        list(s, notes, requests);
      })->Unit(benchmark::kMicrosecond);
    }
  }
  for (const auto& [name, request] : afterEdit())
    for (int notes : {kBig, kSmall})
      benchmark::RegisterBenchmark((std::string(name) + "/" + std::to_string(notes)).c_str(),
                                   [notes, request = request](benchmark::State& s) { listAfterEdit(s, notes, request); })
          ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  std::vector<std::pair<std::string, std::string>> ratios;
  for (const auto& [name, _] : scenarios())
    ratios.emplace_back(std::string("BM_List") + name + "/" + std::to_string(kBig),
                        std::string("BM_List") + name + "/" + std::to_string(kSmall));
  for (const auto& [name, _] : afterEdit())
    ratios.emplace_back(std::string(name) + "/" + std::to_string(kBig), std::string(name) + "/" + std::to_string(kSmall));
  return folian::bench::runWithRatios(argc, argv, ratios);
}
