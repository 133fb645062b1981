// The C boundary of the WebAssembly module. Requests and responses cross it
// as UTF-8 bytes in module memory; the caller owns what it allocates with
// folian_alloc, and a session owns its last response until its next call.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "folian/api.h"

namespace {
struct Session {
  folian::api::Session api;
  std::string response;
};
// Keeps `bytes` as the session's response; null when there are none.
const char* respondWith(Session* session, std::optional<std::string> bytes) {
  if (!session) return nullptr;
  if (!bytes) {
    session->response.clear();
    return nullptr;
  }
  session->response = std::move(*bytes);
  return session->response.data();
}
}  // namespace

#define FOLIAN_EXPORT(name) extern "C" __attribute__((export_name(#name)))

FOLIAN_EXPORT(folian_alloc) void* folian_alloc(std::uint32_t size) {
  return std::malloc(size ? size : 1);
}

FOLIAN_EXPORT(folian_free) void folian_free(void* ptr) { std::free(ptr); }

FOLIAN_EXPORT(folian_session_new) Session* folian_session_new() { return new Session(); }

FOLIAN_EXPORT(folian_session_free) void folian_session_free(Session* session) { delete session; }

FOLIAN_EXPORT(folian_call)
const char* folian_call(Session* session, const char* request, std::uint32_t length) {
  if (!session) return nullptr;
  session->response = session->api.call(std::string_view(request, request ? length : 0));
  return session->response.data();
}

FOLIAN_EXPORT(folian_response_length) std::uint32_t folian_response_length(Session* session) {
  return session ? static_cast<std::uint32_t>(session->response.size()) : 0;
}

// Loads a vault document from its plaintext bytes; answers like doc.load.
FOLIAN_EXPORT(folian_load_document)
const char* folian_load_document(Session* session, const char* bytes, std::uint32_t length) {
  if (!session) return nullptr;
  session->response = session->api.loadDocumentBytes(std::string_view(bytes, bytes ? length : 0));
  return session->response.data();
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
