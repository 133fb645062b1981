// The generated vault of the state benchmarks: a folder, a person every
// tenth record, a note with a 5,600-character body every fifth record until
// the bodies run out, and todos for the rest. 20,000 records and 2,000 bodies
// make 18.2 MB of JSON. web/bench/vaultDocument.ts writes the same text.
#pragma once

#include <string>

namespace folian::bench {

inline std::string generateVault(int recordCount, int bodyCount) {
  std::string out = R"({"version":2,"recs":[)";
  out += R"({"id":"folder:notes","type":"folder","slug":"notes","title":"Vault","aliases":[],"archived":null,"created":"2026-01-01T00:00:00","createdBy":"manual","updated":"2026-01-01T00:00:00","updatedBy":"manual","tree":"notes","parent":null,"dir":"inbox","role":"inbox","locked":true})";
  std::string bodies;
  for (int i = 0; i < recordCount - 1; ++i) {
    std::string id = std::to_string(100000 + i);
    // The month 1 + i % 9 is one digit and the day is "1" followed by i % 10, i.e. 10 to 19. For
    // example, i = 12 gives "2026-04-12T10:00:00".
    std::string stamp = "2026-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + "T10:00:00";
    out += ",";
    if (i % 10 == 0) {
      out += R"({"id":"person:p)" + id + R"(","type":"person","slug":"p)" + id + R"(","title":"Person )" + id +
             R"(","aliases":[],"archived":null,"created":")" + stamp + R"(","createdBy":"manual","updated":")" + stamp +
             R"(","updatedBy":"manual","folder":"folder:notes","handle":"p)" + id +
             R"(","tags":["friend"],"emails":[{"value":"p)" + id + R"(@example.org","pref":true}]})";
    } else if (i < bodyCount * 5 && i % 5 == 1) {
      out += R"({"id":"note:n)" + id + R"(","type":"item","slug":"n)" + id + R"(","title":"Meeting notes )" + id +
             R"(","aliases":[],"archived":null,"created":")" + stamp + R"(","createdBy":"tamsel@mac","updated":")" +
             stamp + R"(","updatedBy":"tamsel@mac","body":{"folder":"folder:notes"}})";
      // "\\n" puts a backslash and an n into the JSON text, which reads back as a newline. The
      // loop appends lines until the text reaches 5,600 characters, so each body ends slightly
      // longer.
      std::string text = "# Meeting " + id + "\\n";
      while (text.size() < 5600) text += "Discussed the plan with @p100000 and [[Person 100010]]; next steps #garden 3/26.\\n";
      // Bodies are [id, text] pairs joined by commas, the first without one.
      bodies += std::string(bodies.empty() ? "" : ",") + R"(["note:n)" + id + R"(",")" + text + R"("])";
    } else {
      out += R"({"id":"todo:t)" + id + R"(","type":"item","slug":"t)" + id + R"(","title":"Todo number )" + id +
             R"( with a title","aliases":[],"archived":null,"created":")" + stamp +
             R"(","createdBy":"tamsel@mac","updated":")" + stamp +
             R"(","updatedBy":"tamsel@mac","task":{"status":"todo","done":null,"day":"2026-12-)" +
             std::to_string(10 + i % 18) + R"(","rank":"a)" + id + R"("},"links":{"people":["person:p100000"]}})";
    }
  }
  // This closes the records array and then writes the collected bodies and a fixed meta block.
  out += R"(],"bodies":[)" + bodies +
         R"(],"activity":[],"meta":{"schemaVersion":4,"seedVersion":0,"rev":1,"origin":"baseline","writes":0},"prefs":{}})";
  return out;
}

}  // namespace folian::bench
