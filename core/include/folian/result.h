// Failures are values in the core: every refusal is an OpError, and a
// computation that can fail returns a Result<T>.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace folian {

// The refusal codes an operation or a request can carry.
enum class ErrorCode {
  invalid,
  forbidden,
  notFound,
  conflict,
  locked,
  duplicateTitle,
  needsConnection,
};

// The wire form of a code ("not-found", "duplicate-title", ...).
std::string_view errorCodeName(ErrorCode code);

// A refusal: a code, a message shown to the user as it is, the argument or
// property at fault (so a form can mark that input) and a suggested value
// that would succeed.
struct OpError {
  ErrorCode code = ErrorCode::invalid;
  std::string message;
  std::optional<std::string> field;
  std::optional<std::string> hint;

  static OpError invalid(std::string message, std::optional<std::string> field = std::nullopt) {
    return OpError{ErrorCode::invalid, std::move(message), std::move(field), std::nullopt};
  }
  bool operator==(const OpError&) const = default;
};

// Either a value or the OpError that prevented it.
template <typename T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}          // NOLINT: implicit by design
  Result(OpError error) : v_(std::move(error)) {}    // NOLINT: implicit by design
  // A result of a type that converts to T converts too.
  template <typename U>
    requires(!std::is_same_v<U, T> && std::is_convertible_v<U, T>)
  Result(Result<U> other)  // NOLINT: implicit by design
      : v_(other.ok() ? std::variant<T, OpError>(std::in_place_index<0>, T(std::move(other).value()))
                      : std::variant<T, OpError>(std::in_place_index<1>, other.error())) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return std::get<0>(v_); }
  T& value() & { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const T& operator*() const& { return value(); }
  const T* operator->() const { return &value(); }
  const OpError& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, OpError> v_;
};

}  // namespace folian
