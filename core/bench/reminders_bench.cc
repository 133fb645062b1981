// The reminder scheduler's question, which entries are due now and when the
// next one falls due, on a vault of 20,000 todos of which 5,000 carry
// reminders, against the same question on 1,000 todos (250 with reminders).
// Both vaults have the same 20 entries due, so the goal is that the answer's
// cost follows the due entries and not the size of the vault.
#include <string>

#include "folian/api.h"
#include "ratio_reporter.h"

namespace {

constexpr int kBig = 20'000;
constexpr int kSmall = 1'000;
constexpr int kDue = 20;
constexpr const char* kNow = "2026-03-05T12:00:00";

// Todo i carries a reminder when i % 4 == 0: the first kDue of them are due
// before kNow, the others fall due on later days; every third one is relative
// to the todo's day.
std::string todosVault(int todos) {
  std::string recs;
  int carriers = 0;
  for (int i = 0; i < todos; ++i) {
    std::string id = "item:t" + std::to_string(i);
    std::string day = "2026-0" + std::to_string(3 + i % 6) + "-1" + std::to_string(i % 10);
    recs += std::string(recs.empty() ? "" : ",") + R"({"id":")" + id + R"(","type":"item","slug":"t)" +
            std::to_string(i) + R"(","title":"Todo )" + std::to_string(i) +
            R"(","aliases":[],"archived":null,"created":"2026-01-01T10:00:00","createdBy":"tamsel@mac",)"
            R"("updated":"2026-01-01T10:00:00","updatedBy":"tamsel@mac","task":{"status":"todo","done":null,"day":")" +
            day + R"("})";
    if (i % 4 == 0) {
      std::string entry = carriers < kDue ? R"({"at":"2026-03-05T0)" + std::to_string(carriers % 10) + R"(:00","key":"r1"})"
                          : carriers % 3 == 0 ? R"({"offset":-60,"key":"r1"})"
                                              : R"({"at":"2026-04-0)" + std::to_string(1 + carriers % 9) + R"(T09:30","key":"r1"})";
      recs += R"(,"reminders":[)" + entry + "]";
      ++carriers;
    }
    recs += "}";
  }
  return R"({"version":2,"recs":[)" + recs +
         R"(],"bodies":[],"activity":[],"meta":{"schemaVersion":4,"seedVersion":0,"rev":1,"origin":"baseline","writes":0},"prefs":{}})";
}

void BM_RemindersDue(benchmark::State& state, int todos) {
  folian::api::Session session;
  std::string loaded = session.call(R"({"cmd":"doc.load","doc":)" + todosVault(todos) + "}");
  if (loaded.find(R"("ok":true)") == std::string::npos) {
    state.SkipWithError(loaded.substr(0, 200).c_str());
    return;
  }
  const std::string request = std::string(R"({"cmd":"reminders.due","now":")") + kNow + R"("})";
  std::string first = session.call(request);
  std::size_t due = 0;
  for (std::size_t at = first.find(R"("moment")"); at != std::string::npos; at = first.find(R"("moment")", at + 1)) ++due;
  if (due != kDue) {
    state.SkipWithError(("expected 20 due entries: " + first.substr(0, 200)).c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(session.call(request));
}

}  // namespace

int main(int argc, char** argv) {
  for (int todos : {kBig, kSmall})
    benchmark::RegisterBenchmark(("BM_RemindersDue/" + std::to_string(todos)).c_str(),
                                 [todos](benchmark::State& s) { BM_RemindersDue(s, todos); })
        ->Unit(benchmark::kMicrosecond);
  return folian::bench::runWithGoals(
      argc, argv, {{"BM_RemindersDue/" + std::to_string(kBig), "BM_RemindersDue/" + std::to_string(kSmall), 1.2}});
}
