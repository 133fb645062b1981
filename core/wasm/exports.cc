// The C boundary of the WebAssembly module. Requests and responses cross it
// as UTF-8 bytes in module memory; the caller owns what it allocates with
// folian_alloc, and a session owns its last response until its next call.
//
// A call's usual round trip crosses the boundary once: the caller writes the
// request into the session's input buffer (folian_input, asked again only
// when a request needs more room), calls, and reads the answer's length from
// the word at folian_response_length_at, which every answer updates.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "folian/api.h"

namespace {
struct Session {
  folian::api::Session api;
  std::string response;
  std::uint32_t responseLength = 0;  // response.size(), where the caller reads it
  std::unique_ptr<char[]> input;
  std::uint32_t inputCapacity = 0;
};
// The session's response, its length recorded for the caller.
const char* answered(Session* session) {
  session->responseLength = static_cast<std::uint32_t>(session->response.size());
  return session->response.data();
}
// Keeps `bytes` as the session's response; null when there are none.
const char* respondWith(Session* session, std::optional<std::string> bytes) {
  if (!session) return nullptr;
  if (!bytes) {
    session->response.clear();
    answered(session);
    return nullptr;
  }
  session->response = std::move(*bytes);
  return answered(session);
}
}  // namespace

#define FOLIAN_EXPORT(name) extern "C" __attribute__((export_name(#name)))

FOLIAN_EXPORT(folian_alloc) void* folian_alloc(std::uint32_t size) {
  return std::malloc(size ? size : 1);
}

FOLIAN_EXPORT(folian_free) void folian_free(void* ptr) { std::free(ptr); }

FOLIAN_EXPORT(folian_session_new) Session* folian_session_new() { return new Session(); }

FOLIAN_EXPORT(folian_session_free) void folian_session_free(Session* session) { delete session; }

// The session's input buffer with room for at least `size` bytes, for the
// next request: the same address for every request that fits, a larger
// buffer (the old one gone) for one that does not. Null when memory runs out.
FOLIAN_EXPORT(folian_input) char* folian_input(Session* session, std::uint32_t size) {
  if (!session) return nullptr;
  if (size > session->inputCapacity) {
    std::uint32_t capacity = session->inputCapacity ? session->inputCapacity : 256;
    while (capacity < size) capacity = capacity > UINT32_MAX / 2 ? size : capacity * 2;
    session->input.reset();
    session->inputCapacity = 0;
    char* bytes = new (std::nothrow) char[capacity];
    if (!bytes) return nullptr;
    session->input.reset(bytes);
    session->inputCapacity = capacity;
  }
  return session->input.get();
}

// Where the length of the session's last response stands: one 32-bit word
// that stays at this address for the session's life.
FOLIAN_EXPORT(folian_response_length_at) const std::uint32_t* folian_response_length_at(Session* session) {
  return session ? &session->responseLength : nullptr;
}

FOLIAN_EXPORT(folian_call)
const char* folian_call(Session* session, const char* request, std::uint32_t length) {
  if (!session) return nullptr;
  // Into the last answer's storage: its allocation is reused.
  session->api.callInto(std::string_view(request, request ? length : 0), session->response);
  return answered(session);
}

// Answers a request with a text beside it: the text's UTF-8 bytes become the
// call's argument that the request's `textArg` names.
FOLIAN_EXPORT(folian_call_text)
const char* folian_call_text(Session* session, const char* request, std::uint32_t length, const char* text,
                             std::uint32_t textLength) {
  if (!session) return nullptr;
  session->api.callWithTextInto(std::string_view(request, request ? length : 0),
                                std::string_view(text, text ? textLength : 0), session->response);
  return answered(session);
}

FOLIAN_EXPORT(folian_response_length) std::uint32_t folian_response_length(Session* session) {
  return session ? static_cast<std::uint32_t>(session->response.size()) : 0;
}

// Loads a vault document from its plaintext bytes; answers like doc.load.
FOLIAN_EXPORT(folian_load_document)
const char* folian_load_document(Session* session, const char* bytes, std::uint32_t length) {
  if (!session) return nullptr;
  session->response = session->api.loadDocumentBytes(std::string_view(bytes, bytes ? length : 0));
  return answered(session);
}

// Reads a text given as UTF-8 bytes to block nodes; answers like md.blocks
// with that text and `foreign` (0 or 1), without a JSON request around it.
FOLIAN_EXPORT(folian_md_blocks)
const char* folian_md_blocks(Session* session, const char* bytes, std::uint32_t length, std::uint32_t foreign) {
  if (!session) return nullptr;
  session->api.markdownBlocksInto(std::string_view(bytes, bytes ? length : 0), foreign != 0, session->response);
  return answered(session);
}

// The loaded document's plaintext bytes (length from folian_response_length),
// or null before a load. Valid until the session's next call.
FOLIAN_EXPORT(folian_document) const char* folian_document(Session* session) {
  return respondWith(session, session ? session->api.documentBytes() : std::nullopt);
}

// The document of the prepared operation (length from folian_response_length),
// or null when nothing is prepared. Valid until the session's next call.
FOLIAN_EXPORT(folian_pending_document) const char* folian_pending_document(Session* session) {
  return respondWith(session, session ? session->api.pendingDocumentBytes() : std::nullopt);
}

// Checks an envelope's text given as UTF-8 bytes; answers like
// envelope.parse. An envelope that passes is kept for folian_envelope_part.
FOLIAN_EXPORT(folian_parse_envelope)
const char* folian_parse_envelope(Session* session, const char* bytes, std::uint32_t length) {
  if (!session) return nullptr;
  session->response = session->api.parseEnvelopeBytes(std::string_view(bytes, bytes ? length : 0));
  return answered(session);
}

namespace {
std::optional<std::string_view> envelopePart(Session* session, std::uint32_t part) {
  using Part = folian::api::Session::EnvelopePart;
  if (!session || part > 2) return std::nullopt;
  constexpr Part kParts[] = {Part::salt, Part::iv, Part::ciphertext};
  return session->api.envelopeBytes(kParts[part]);
}
}  // namespace

// A decoded part of the kept envelope (0 salt, 1 IV, 2 ciphertext), read in
// place: null when no envelope is kept. Valid until the next envelope is
// checked; its length comes from folian_envelope_part_length.
FOLIAN_EXPORT(folian_envelope_part)
const char* folian_envelope_part(Session* session, std::uint32_t part) {
  auto bytes = envelopePart(session, part);
  return bytes ? bytes->data() : nullptr;
}

FOLIAN_EXPORT(folian_envelope_part_length)
std::uint32_t folian_envelope_part_length(Session* session, std::uint32_t part) {
  auto bytes = envelopePart(session, part);
  return bytes ? static_cast<std::uint32_t>(bytes->size()) : 0;
}

// The text of an envelope of this app from the salt's base64 text and the
// raw IV and ciphertext (length from folian_response_length).
FOLIAN_EXPORT(folian_write_envelope)
const char* folian_write_envelope(Session* session, const char* salt, std::uint32_t saltLength, const char* iv,
                                  std::uint32_t ivLength, const char* ciphertext, std::uint32_t ciphertextLength) {
  auto view = [](const char* p, std::uint32_t n) { return std::string_view(p, p ? n : 0); };
  return respondWith(session, session ? std::optional<std::string>(session->api.writeEnvelopeBytes(
                                            view(salt, saltLength), view(iv, ivLength),
                                            view(ciphertext, ciphertextLength)))
                                      : std::nullopt);
}
