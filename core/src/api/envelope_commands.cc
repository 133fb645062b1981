// Commands over the vault envelope: checking an envelope's text, the
// authenticated data, writing an envelope, and the app's descriptor. The
// envelope's binary fields cross the module boundary as bytes.
#include "api/commands.h"
#include "api/session_state.h"
#include "folian/api.h"
#include "folian/vault/descriptor.h"
#include "folian/vault/envelope.h"

namespace folian::api {
namespace {

using json::Value;

// Checks an envelope and keeps its decoded bytes in the session; a failure
// drops whatever envelope was kept before.
Result<Answer> keepEnvelope(std::string_view text, SessionState& session) {
  // The reset comes first so that a failed parse leaves no envelope kept, and envelopeBytes then
  // answers nullopt for every part.
  session.envelope.reset();
  auto parsed = vault::parseEnvelope(text);
  if (!parsed) return parsed.error();
  // The decoded envelope is kept in the session so that its salt, iv and ciphertext can be read
  // back as bytes through envelopeBytes.
  session.envelope = std::move(parsed).value();
  const vault::Envelope& e = *session.envelope;
  // The answer describes the envelope without its payload: the salt as its text, the iv re-encoded
  // in base64, and the ciphertext only by its byte count.
  return Answer(Fields{{"envelope", Value::object({{"version", 1},
                                                   {"app", e.app},
                                                   {"kdf", vault::kKdfName},
                                                   {"iterations", vault::kIterations},
                                                   {"salt", e.saltText},
                                                   {"iv", vault::base64Encode(e.iv)},
                                                   {"ciphertextBytes",
                                                    static_cast<double>(e.ciphertext.size())}})}});
}

Result<Answer> envelopeParse(const Value& req, SessionState& session) {
  auto text = Args(req).string("text");
  if (!text) return text.error();
  return keepEnvelope(*text, session);
}

// Both kind and salt must be strings. The authenticated data depends on them alone and does not
// read the session.
Result<Answer> envelopeAad(const Value& req, SessionState&) {
  Args args(req);
  auto kind = args.string("kind");
  if (!kind) return kind.error();
  auto salt = args.string("salt");
  if (!salt) return salt.error();
  return Answer(valueOf(vault::envelopeAad(*kind, *salt)));
}

Result<Answer> appDescriptor(const Value&, SessionState&) {
  const vault::AppDescriptor& d = vault::kAppDescriptor;
  return Answer(valueOf(Value::object({{"kind", d.kind},
                                       {"label", d.label},
                                       {"promise", d.promise},
                                       {"description", d.description}})));
}

}  // namespace

std::string Session::parseEnvelopeBytes(std::string_view text) {
  // Runs the same check as envelope.parse, but takes the envelope text directly instead of inside
  // a JSON request.
  return callWith([&](SessionState& session) { return keepEnvelope(text, session); });
}

std::optional<std::string_view> Session::envelopeBytes(EnvelopePart part) const {
  // No envelope is kept before the first parse or after a failed one, so every part is nullopt.
  if (!state_->envelope) return std::nullopt;
  const vault::Envelope& e = *state_->envelope;
  switch (part) {
    case EnvelopePart::salt:
      return e.salt;
    case EnvelopePart::iv:
      return e.iv;
    case EnvelopePart::ciphertext:
      return e.ciphertext;
  }
  return std::nullopt;
}

std::string Session::writeEnvelopeBytes(std::string_view saltText, std::string_view iv,
                                        std::string_view ciphertext) const {
  // The envelope is always written under the app descriptor's kind. The salt is passed as text,
  // while the iv and ciphertext are raw bytes.
  return vault::writeEnvelope(vault::kAppDescriptor.kind, saltText, iv, ciphertext);
}

void addEnvelopeCommands(CommandTable& t) {
  t.push_back({"envelope.parse", envelopeParse});
  t.push_back({"envelope.aad", envelopeAad});
  t.push_back({"app.descriptor", appDescriptor});
}

}  // namespace folian::api
