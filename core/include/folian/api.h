// The core's one command interface: a JSON request in, a JSON response out.
// The WebAssembly module and `folian core` both serve exactly this.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace folian::api {

// One engine session. Requests are answered one at a time, in order.
struct SessionState;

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

 private:
  std::unique_ptr<SessionState> state_;
};

}  // namespace folian::api
