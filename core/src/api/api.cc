// The JSON command boundary: decodes requests, routes them to the command
// tables of the subsystems, and encodes responses. Nothing here knows about
// wasm or stdin.
#include "folian/api.h"

#include <unordered_map>

#include "api/commands.h"
#include "api/session_state.h"
#include "folian/unicode.h"

namespace folian::api {
namespace {

using json::Value;

// Builds the command table once, on first use. The order of the add calls matters: when two
// subsystems register the same name, commandNamed keeps the one added first.
const CommandTable& commands() {
  static const CommandTable table = [] {
    CommandTable t;
    t.push_back({"version", [](const Value&, SessionState&) -> Result<Fields> {
                   return valueOf(FOLIAN_VERSION);
                 }});
    addRecordsCommands(t);
    addDocumentsCommands(t);
    addVaultCommands(t);
    addEngineCommands(t);
    addTimeCommands(t);
    addEnvelopeCommands(t);
    addFolderCommands(t);
    addLibraryCommands(t);
    addTypesCommands(t);
    addNotePageCommands(t);
    addRemindersCommands(t);
    addTodoCommands(t);
    addTodosPageCommands(t);
    addListCommands(t);
    return t;
  }();
  return table;
}

// The command of that name, found by hashing rather than by comparing the
// name with each of the table's commands in turn.
const Command* commandNamed(std::string_view name) {
  // The table is never changed after it is built, so the pointers and name views kept here stay
  // valid for the life of the program.
  static const std::unordered_map<std::string_view, const Command*> byName = [] {
    std::unordered_map<std::string_view, const Command*> m;
    for (const Command& c : commands()) m.emplace(c.name, &c);  // the first of a name wins, as before
    return m;
  }();
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
}

// Builds the failure reply {"ok":false,"error":{…}}. It always has "code" and "message", and it
// adds "field" and "hint" only when the error carries them.
std::string errorResponse(const OpError& e) {
  Fields error{{"code", std::string(errorCodeName(e.code))}, {"message", e.message}};
  if (e.field) error.emplace_back("field", *e.field);
  if (e.hint) error.emplace_back("hint", *e.hint);
  return json::write(Value::object({{"ok", false}, {"error", Value(std::move(error))}}));
}

}  // namespace

// For example, fieldError("cmd", "a string") gives an invalid error with the message The field
// “cmd” must be a string. and with field "cmd" set.
OpError fieldError(std::string_view field, std::string_view what) {
  return OpError::invalid("The field “" + std::string(field) + "” must be " + std::string(what) + ".",
                          std::string(field));
}

Result<std::string> Args::string(std::string_view name) const {
  const Value* v = request_.find(name);
  if (!v || !v->isString()) return fieldError(name, "a string");
  return v->asString();
}

Result<double> Args::number(std::string_view name) const {
  const Value* v = request_.find(name);
  if (!v || !v->isNumber()) return fieldError(name, "a number");
  return v->asNumber();
}

// Unlike string and number, this accepts a value of any type, including an explicit null. Only a
// missing field fails.
Result<Value> Args::any(std::string_view name) const {
  const Value* v = request_.find(name);
  if (!v)
    return OpError::invalid("The field “" + std::string(name) + "” is missing.", std::string(name));
  return *v;
}

// A field that is present but null counts as absent here, so callers get either nullptr or a
// non-null value.
const Value* Args::optional(std::string_view name) const {
  const Value* v = request_.find(name);
  return v && !v->isNull() ? v : nullptr;
}

Session::Session() : state_(std::make_unique<SessionState>()) {}
Session::~Session() = default;

std::string Session::callWith(const std::function<Result<Answer>(SessionState&)>& handler) {
  std::string out;
  answerInto(handler, out);
  return out;
}

// Writes the success reply by hand instead of building a Value for it. The ordinary fields come
// first, then the raw fields. Each raw field writes its own JSON text into the output as it is.
void Session::answerInto(const std::function<Result<Answer>(SessionState&)>& handler, std::string& out) {
  Result<Answer> result = handler(*state_);
  if (!result) {
    out = errorResponse(result.error());
    return;
  }
  out.assign("{\"ok\":true");
  for (const auto& [key, value] : result->fields) {
    out += ',';
    json::writeTo(Value(key), out);
    out += ':';
    json::writeTo(value, out);
  }
  std::size_t rawSize = 0;
  // The extra 4 covers the comma, the two quotes and the colon around each key. Escaping can make
  // a key longer, so this only sizes a reserve and does not limit anything.
  for (const RawField& field : result->raw) rawSize += field.key.size() + field.size + 4;  // ,"key":
  out.reserve(out.size() + rawSize + 1);
  for (const RawField& field : result->raw) {
    out += ',';
    json::writeTo(Value(field.key), out);
    out += ':';
    field.write(out);
  }
  out += '}';
}

std::string Session::call(std::string_view request) {
  std::string out;
  callInto(request, out);
  return out;
}

void Session::callInto(std::string_view request, std::string& out) {
  auto parsed = json::parse(request);
  if (!parsed) {
    out = errorResponse(parsed.error());
    return;
  }
  dispatchInto(*parsed, out);
}

// The text is checked as UTF-8 before the request is parsed, so bad text fails even when the
// request is also malformed. The text is then set as the argument named by "textArg" inside
// call.args, for example args.body when textArg is "body". The rewritten request is dispatched
// like any other.
void Session::callWithTextInto(std::string_view request, std::string_view text, std::string& out) {
  if (!unicode::isValidUtf8(text)) {
    out = errorResponse(OpError::invalid("The text is not valid UTF-8.", std::string("text")));
    return;
  }
  auto parsed = json::parse(request);
  if (!parsed) {
    out = errorResponse(parsed.error());
    return;
  }
  const Value* name = parsed->isObject() ? parsed->find("textArg") : nullptr;
  if (!name || !name->isString() || name->asString().empty()) {
    out = errorResponse(fieldError("textArg", "the name of an argument"));
    return;
  }
  const Value& call = (*parsed)["call"];
  if (!call.isObject() || !call["args"].isObject()) {
    out = errorResponse(fieldError("call", "a call with its args"));
    return;
  }
  Value args = json::withMember(call["args"], name->asString(), Value(std::string(text)));
  dispatchInto(json::withMember(*parsed, "call", json::withMember(call, "args", args)), out);
}

// Three failures are answered without running a handler: a request that is not an object, a "cmd"
// that is missing or not a string, and an unknown command name.
void Session::dispatchInto(const Value& req, std::string& out) {
  if (!req.isObject()) {
    out = errorResponse(OpError::invalid("A request must be a JSON object."));
    return;
  }
  const Value* cmd = req.find("cmd");
  if (!cmd || !cmd->isString()) {
    out = errorResponse(fieldError("cmd", "a string"));
    return;
  }
  if (const Command* c = commandNamed(cmd->asString())) {
    // The handler runs through answerInto, so its result is encoded like any other reply.
    answerInto([&](SessionState& session) { return c->handler(req, session); }, out);
    return;
  }
  out = errorResponse(OpError::invalid("Unknown command “" + cmd->asString() + "”.", std::string("cmd")));
}

}  // namespace folian::api
