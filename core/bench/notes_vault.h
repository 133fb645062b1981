// A generated Notes vault for benchmarks: a root "Vault" with folders under
// it and notes spread over them, each with a short text, and one long note.
// Deterministic, so runs compare; shared by every benchmark that needs a
// vault of documents.
#pragma once

#include <string>

namespace folian::bench {

struct NotesVaultShape {
  int folders = 500;           // the root included
  int records = 20000;         // folders and notes together, the vault's limit
  std::size_t longNote = 100 * 1024;  // characters of the note "note:long"
};

// The long note's identifier.
inline const char* kLongNote = "note:long";

// The document text of a vault of this shape. Folder i is "folder:f<i>"
// (folder:f0 is the root), note j is "note:n<j>" filed in folder j % folders,
// the long note is filed in the root.
inline std::string notesVault(const NotesVaultShape& shape = {}) {
  auto stamp = [](int i) {
    return "2026-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + "T10:00:00";
  };
  auto common = [&](const std::string& id, const std::string& type, const std::string& title, int i) {
    std::string slug = id.substr(id.find(':') + 1);
    return R"({"id":")" + id + R"(","type":")" + type + R"(","slug":")" + slug + R"(","title":")" + title +
           R"(","aliases":[],"archived":null,"created":")" + stamp(i) + R"(","createdBy":"tamsel@mac","updated":")" +
           stamp(i) + R"(","updatedBy":"tamsel@mac")";
  };
  std::string recs = common("folder:f0", "folder", "Vault", 0) +
                     R"(,"tree":"notes","parent":null,"dir":"inbox","role":"inbox","locked":true})";
  for (int i = 1; i < shape.folders; ++i)
    recs += "," + common("folder:f" + std::to_string(i), "folder", "Folder " + std::to_string(i), i) +
            R"(,"tree":"notes","parent":"folder:f0","dir":"folder-)" + std::to_string(i) + R"(","locked":false})";
  std::string bodies;
  int notes = shape.records - shape.folders;
  for (int j = 0; j + 1 < notes; ++j) {
    std::string id = "note:n" + std::to_string(j);
    std::string title = "Note " + std::to_string(j);
    recs += "," + common(id, "item", title, j) + R"(,"body":{"folder":"folder:f)" +
            std::to_string(j % shape.folders) + R"("}})";
    bodies += std::string(bodies.empty() ? "" : ",") + R"([")" + id + R"(","# )" + title +
              R"(\n\nDiscussed the plan with @ana and [[Note 1]]; next steps #garden.\n"])";
  }
  recs += "," + common(kLongNote, "item", "Long note", 1) + R"(,"body":{"folder":"folder:f0"}})";
  std::string text = "# Long note\\n\\n";
  while (text.size() < shape.longNote) text += "A paragraph of the long note, written over many days.\\n";
  bodies += R"(,[")" + std::string(kLongNote) + R"(",")" + text + R"("])";
  return R"({"version":2,"recs":[)" + recs + R"(],"bodies":[)" + bodies +
         R"(],"activity":[],"meta":{"schemaVersion":4,"seedVersion":0,"rev":1,"origin":"baseline","writes":0},"prefs":{}})";
}

}  // namespace folian::bench
