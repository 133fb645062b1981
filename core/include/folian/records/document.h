// The saved vault document: its checks, the seed of a new vault, loading
// (with the conversion of the older flat form) and writing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folian/json.h"
#include "folian/records/state.h"
#include "folian/result.h"

namespace folian::records {

inline constexpr std::size_t kMaxRecords = 20000;
inline constexpr std::size_t kMaxBodyLength = 500000;  // UTF-16 units

// Runs the document checks in order; the first failure is returned as an
// `invalid` OpError with its message, nullopt when the document passes.
std::optional<OpError> validateDocument(const json::Value& document);

// Runs the checks of the older flat version-1 document in order ("Invalid
// vault", "Invalid item", "Invalid field"); nullopt when it passes. Any
// document whose version is not 1 fails with "Invalid vault".
std::optional<OpError> checkVersion1Document(const json::Value& document);

// A new vault: the seeded folders, the owner's page and the settings,
// root-normalized.
json::Value newVaultDocument();

// If the notes tree's inbox is not yet the single top folder "Vault", makes
// it so: the inbox is titled "Vault", other top-level notes folders move
// under it, and a folder with the role `daily` loses the role and its lock.
std::vector<Record> rootNormalize(std::vector<Record> records);

// A loaded vault: the state, and the document's other parts (activity,
// meta, prefs, notebook) in their stored order, without recs and bodies.
struct LoadedVault {
  StatePtr state;
  json::Value rest;
};

// Checks and loads a document: a version-2 document is validated, its
// preferences cleaned and its root normalized; a version-1 document is
// converted first. Nothing is returned on failure but the error.
Result<LoadedVault> loadDocument(const json::Value& document);

// The document of a state, gathered for writing: the parts of `rest` in their
// order, with `recs` and `bodies` from the state (bodies in record order).
// Its size is known before a byte is written, so the text goes into one
// buffer allocated at its final size, alone or inside a larger answer; a
// buffer grown by doubling is copied over and over, and with the C library's
// allocator each large block is mapped afresh and faulted in page by page.
// Each record's text is written once per record version and reused. Holds
// views into the state's cached texts: use it while the state lives.
class DocumentText {
 public:
  DocumentText(const VaultState& state, const json::Value& rest);

  std::size_t size() const { return size_; }
  // Appends exactly size() bytes.
  void appendTo(std::string& out) const;

 private:
  enum class Part { text, recs, bodies };
  struct Member {
    std::string head;  // a comma where needed, the quoted key and a colon
    Part part;
    std::string text;  // the value's JSON text for Part::text
  };
  struct Body {
    std::string_view id;
    bool plainId;  // written between quotes as it is
    const std::string* json;
  };
  std::vector<Member> members_;
  std::vector<const std::string*> recs_;
  std::vector<Body> bodies_;
  std::size_t size_ = 2;  // the braces
  std::size_t recsSize_ = 2;
  std::size_t bodiesSize_ = 2;
};

// The document's text (DocumentText written into a buffer of its size).
std::string writeDocument(const VaultState& state, const json::Value& rest);

// Seconds since 1970-01-01T00:00:00 of a Stamp read as a naive wall time.
std::optional<std::int64_t> stampSeconds(std::string_view stamp);

// The wall time in Europe/Ljubljana ("YYYY-MM-DDTHH:MM:SS") of a moment in
// milliseconds since the epoch, by the European summer-time rules.
std::string ljubljanaStamp(double ms);

}  // namespace folian::records
