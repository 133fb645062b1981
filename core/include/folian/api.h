// The core's one command interface: a JSON request in, a JSON response out.
// The WebAssembly module and `folian core` both serve exactly this.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "folian/result.h"

namespace folian::json {
class Value;
}

namespace folian::api {

// One engine session. Requests are answered one at a time, in order.
struct SessionState;
struct Answer;

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Answers one request with compact JSON (no trailing newline). A malformed
  // request — not JSON, not an object, an unknown `cmd`, a field of the wrong
  // type, invalid UTF-8, a value nested too deep — is answered with
  // {"ok":false,"error":{"code":"invalid",…}}; the session stays usable.
  std::string call(std::string_view request);

  // Answers like `call`, into `out`: its storage is kept from one answer to
  // the next, so a caller that answers many requests allocates once.
  void callInto(std::string_view request, std::string& out);

  // Answers like `callInto` with `text` (UTF-8 bytes) as the string argument
  // of the request's call named by its `textArg`: a long note's text is never
  // escaped into the request and read back out of it. Ill-formed UTF-8 is
  // refused with "The text is not valid UTF-8."; a request without `textArg`
  // or without a call with args is refused like a field of the wrong type.
  void callWithTextInto(std::string_view request, std::string_view text, std::string& out);

  // Loads a vault document from its UTF-8 bytes (the decrypted plaintext),
  // answering like {"cmd":"doc.load"}; the bytes never pass through a
  // request of their own. More than 64 MiB is refused with "Decrypted vault
  // exceeds 64 MiB"; the document then passes vault::checkPlaintext before
  // it is converted and loaded.
  std::string loadDocumentBytes(std::string_view bytes);
  // Reads a text given as its UTF-8 bytes to block nodes, answering like
  // {"cmd":"md.blocks","text":…,"foreign":…}: the text is never written into
  // a JSON request and read back out of it. Ill-formed UTF-8 reads as U+FFFD.
  // Unlike md.blocks, a text node of 32 or more characters that stands
  // unchanged in the text comes as {"type":"text","at":offset,"n":length}
  // (UTF-16 units), and the answer's "slices" counts them when there are any.
  std::string markdownBlocksBytes(std::string_view text, bool foreign);
  // The same answer written into `out`, whose allocation is reused.
  void markdownBlocksInto(std::string_view text, bool foreign, std::string& out);
  // The loaded vault's document as compact UTF-8 JSON; nullopt before a load.
  std::optional<std::string> documentBytes() const;
  // The document of a prepared operation (op.prepare), to be sealed and
  // saved before op.commit; nullopt when nothing is prepared.
  std::optional<std::string> pendingDocumentBytes() const;

  // Checks an envelope's text given as UTF-8 bytes, answering like
  // {"cmd":"envelope.parse"}. An envelope that passes is kept, its salt, IV
  // and ciphertext decoded, until the next envelope is checked.
  std::string parseEnvelopeBytes(std::string_view text);
  enum class EnvelopePart { salt, iv, ciphertext };
  // A decoded part of the kept envelope; nullopt when none is kept. Valid
  // until the next envelope is checked or the session ends.
  std::optional<std::string_view> envelopeBytes(EnvelopePart part) const;
  // The text of an envelope of this app: `saltText` as it stands, `iv` and
  // `ciphertext` (the encrypted plaintext and its tag) as raw bytes.
  std::string writeEnvelopeBytes(std::string_view saltText, std::string_view iv,
                                 std::string_view ciphertext) const;

 private:
  std::string callWith(const std::function<Result<Answer>(SessionState&)>& handler);
  void answerInto(const std::function<Result<Answer>(SessionState&)>& handler, std::string& out);
  void dispatchInto(const json::Value& request, std::string& out);

  std::unique_ptr<SessionState> state_;
};

}  // namespace folian::api
