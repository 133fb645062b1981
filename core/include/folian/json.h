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
  Value(int n) : kind_(Kind::number), num_(n) {}
  Value(std::int64_t n) : kind_(Kind::number), num_(static_cast<double>(n)) {}
  Value(double n) : kind_(Kind::number), num_(n) {}
  Value(const char* s) : Value(std::string(s)) {}
  Value(std::string_view s) : Value(std::string(s)) {}
  Value(std::string s);
  Value(Array items);
  Value(Members members);  // later duplicates of a key replace the earlier value in place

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
  bool asBool() const { return kind_ == Kind::boolean && bool_; }
  double asNumber() const { return kind_ == Kind::number ? num_ : 0; }
  const std::string& asString() const;
  const Array& items() const;
  const Members& members() const;

  // The value of a field, or nullptr when this is no object or has no such field.
  const Value* find(std::string_view key) const;
  // The value of a field, or null.
  const Value& operator[](std::string_view key) const;
  std::size_t size() const;  // items or members; 0 otherwise

  // True when both share the same storage (or are equal scalars): a cheap
  // "certainly unchanged" test.
  bool sameAs(const Value& other) const;

 private:
  Kind kind_ = Kind::null;
  bool bool_ = false;
  double num_ = 0;
  std::shared_ptr<const void> ptr_;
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
