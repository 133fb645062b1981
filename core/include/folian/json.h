// An immutable JSON value. Copies are cheap and share their contents; nothing
// reachable from a Value ever changes, so values can be shared freely between
// vault states. Objects keep the order of their fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folian/result.h"

namespace folian::json {

enum class Kind : std::uint8_t { null, boolean, number, string, array, object };

class Value;
using Member = std::pair<std::string, Value>;
using Array = std::vector<Value>;
using Members = std::vector<Member>;

class Value {
 public:
  Value() = default;  // null
  Value(std::nullptr_t) {}
  Value(bool b) : kind_(Kind::boolean), bool_(b) {}
  Value(int n) : kind_(Kind::number) { u_.num = n; }
  Value(std::int64_t n) : kind_(Kind::number) { u_.num = static_cast<double>(n); }
  Value(double n) : kind_(Kind::number) { u_.num = n; }
  Value(const char* s) : Value(std::string_view(s)) {}
  Value(std::string_view s);
  Value(std::string s);
  Value(Array items);
  Value(Members members);  // later duplicates of a key replace the earlier value in place

  Value(const Value& other) { copyFrom(other); }
  Value(Value&& other) noexcept { moveFrom(std::move(other)); }
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value() { reset(); }

  static Value object(std::initializer_list<Member> members) { return Value(Members(members)); }
  static Value array(std::initializer_list<Value> items) { return Value(Array(items)); }

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::null; }
  bool isBool() const { return kind_ == Kind::boolean; }
  bool isNumber() const { return kind_ == Kind::number; }
  bool isString() const { return kind_ == Kind::string; }
  bool isArray() const { return kind_ == Kind::array; }
  bool isObject() const { return kind_ == Kind::object; }

  // Accessors return a neutral value (false, 0, "", empty) for another kind.
  // The references they give point into this value or the storage it
  // shares: a short text lives in the value itself, so a reference to it is
  // good only while this very value (not merely a copy of it) lives.
  bool asBool() const { return kind_ == Kind::boolean && bool_; }
  double asNumber() const { return kind_ == Kind::number ? u_.num : 0; }
  const std::string& asString() const;
  const Array& items() const;
  const Members& members() const;

  // The value of a field, or nullptr when this is no object or has no such field.
  const Value* find(std::string_view key) const;
  // The value of a field, or null.
  const Value& operator[](std::string_view key) const;
  std::size_t size() const;  // items or members; 0 otherwise

  // True when both share the same storage (or are equal scalars or short
  // texts): a cheap "certainly unchanged" test.
  bool sameAs(const Value& other) const;

 private:
  // Short texts (those that fit a string's own buffer) are kept in the value
  // itself, so they cost no allocation and copy as cheaply as a pointer;
  // longer texts and containers are shared.
  union Storage {
    Storage() : num(0) {}
    ~Storage() {}
    double num;
    std::string text;
    std::shared_ptr<const void> shared;
  };
  enum class Held : std::uint8_t { nothing, text, shared };

  void copyFrom(const Value& other);
  void moveFrom(Value&& other) noexcept;
  void reset();
  void setShared(Kind kind, std::shared_ptr<const void> p);

  Storage u_;
  Kind kind_ = Kind::null;
  Held held_ = Held::nothing;
  bool bool_ = false;
};

// The object with one member set in place (appended when new), or removed
// when `value` is nullopt. Other members keep their order and are shared.
Value withMember(const Value& object, std::string_view key, std::optional<Value> value);

// Structural equality: arrays by length and elements in order, objects by
// their keys regardless of order, numbers by value.
bool deepEqual(const Value& a, const Value& b);

// Limits a parse enforces; exceeding one is an error, never a crash.
struct ParseLimits {
  std::size_t maxDepth = 256;
};

// Reads exactly one JSON text (white space around it allowed). Fails with an
// `invalid` OpError for malformed JSON, invalid UTF-8, a lone surrogate, or
// nesting deeper than the limit.
Result<Value> parse(std::string_view text, ParseLimits limits = {});

// Writes compact JSON. Non-ASCII text is written as UTF-8; integral numbers
// within ±2^53 are written without a fraction.
std::string write(const Value& value);
void writeTo(const Value& value, std::string& out);

}  // namespace folian::json
