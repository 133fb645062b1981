// What the command files of each subsystem share: the command table, typed
// access to request fields, and the shape of successful answers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folian/json.h"
#include "folian/result.h"

namespace folian::api {

struct SessionState;

// The fields of a successful response after "ok": true; usually {"value": …}.
using Fields = json::Members;

// A field whose value is JSON text written straight into the response (a
// whole document): its size is known first, so that the response is
// allocated once at its final size.
struct RawField {
  std::string key;
  std::size_t size;
  // Appends exactly `size` bytes.
  std::function<void(std::string&)> write;
};

// A successful answer: its fields, and raw fields placed after them verbatim.
struct Answer {
  Answer() = default;
  Answer(Fields f) : fields(std::move(f)) {}  // NOLINT: implicit by design
  Fields fields;
  std::vector<RawField> raw;
};

using Handler = std::function<Result<Answer>(const json::Value& request, SessionState& session)>;

struct Command {
  std::string_view name;
  Handler handler;
};
using CommandTable = std::vector<Command>;

inline Fields valueOf(json::Value v) { return Fields{{"value", std::move(v)}}; }

// The refusal of a command that needs a loaded vault when none is.
inline OpError notLoaded() {
  return OpError{ErrorCode::locked, "No vault is loaded.", std::nullopt, std::nullopt};
}

// "The field “<name>” must be <what>." naming the field.
OpError fieldError(std::string_view field, std::string_view what);

// Reads request fields with their types checked; every failure names the field.
class Args {
 public:
  explicit Args(const json::Value& request) : request_(request) {}

  Result<std::string> string(std::string_view name) const;
  Result<double> number(std::string_view name) const;
  // Any value, present (null included).
  Result<json::Value> any(std::string_view name) const;
  // The field, or nullptr when absent or null.
  const json::Value* optional(std::string_view name) const;

 private:
  const json::Value& request_;
};

// Each subsystem adds its commands here.
void addRecordsCommands(CommandTable& table);
void addDocumentsCommands(CommandTable& table);
void addVaultCommands(CommandTable& table);
void addEngineCommands(CommandTable& table);
void addTimeCommands(CommandTable& table);
void addEnvelopeCommands(CommandTable& table);
void addFolderCommands(CommandTable& table);
void addLibraryCommands(CommandTable& table);
void addTypesCommands(CommandTable& table);
void addNotePageCommands(CommandTable& table);
void addRemindersCommands(CommandTable& table);
void addTodoCommands(CommandTable& table);
void addTodosPageCommands(CommandTable& table);
void addListCommands(CommandTable& table);

}  // namespace folian::api
