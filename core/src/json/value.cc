/*
 * Implements the JSON Value. Null, booleans and numbers sit in the value itself, texts up to a
 * short-string capacity sit in an inline std::string, and longer texts, arrays and objects sit
 * behind a shared pointer to const, so copies share their contents. held_ records which union
 * member is alive and drives copyFrom, moveFrom and reset, which the assignment operators combine.
 * Objects drop duplicate keys when built, keeping the first position and the last value. sameAs
 * compares shared contents by identity, deepEqual compares by structure, and withMember makes a
 * changed copy of an object.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <unordered_map>

#include "folian/json.h"

namespace folian::json {
namespace {
// Static defaults let the accessors return references for values of another kind.
const std::string kEmptyString;
const Array kEmptyArray;
const Members kEmptyMembers;
const Value kNull;

// One of 64 bits for a key, by its length and its first and last bytes.
std::uint64_t keyBit(const std::string& key) {
  // Example: "id" has length 2 and mix 105*3+100 = 415, so its bit is (14+415) & 63 = 45; equal
  // keys always share a bit.
  std::size_t n = key.size();
  unsigned mix = n == 0 ? 0 : static_cast<unsigned char>(key[0]) * 3 + static_cast<unsigned char>(key[n - 1]);
  return std::uint64_t{1} << ((n * 7 + mix) & 63);
}

// Replaces earlier duplicates in place, keeping the first key's position.
Members dedupe(Members members) {
  if (members.size() < 2) return members;
  // Most objects have no duplicate: when no two keys share a bit, none can.
  std::uint64_t bits = 0;
  bool collision = false;
  for (const auto& m : members) {
    std::uint64_t bit = keyBit(m.first);
    collision = collision || (bits & bit);
    bits |= bit;
  }
  if (!collision) return members;
  // A shared bit shows only a possible clash, and a set of views into members settles whether one
  // exists.
  std::unordered_map<std::string_view, std::size_t> seen;
  seen.reserve(members.size());
  bool duplicate = false;
  for (const auto& m : members) duplicate = duplicate || !seen.emplace(m.first, 0).second;
  if (!duplicate) return members;
  // The views point into members, whose keys are moved out below, so they are dropped before the
  // map is reused.
  seen.clear();
  Members out;
  out.reserve(members.size());
  // Example: a:1, b:2, a:3 gives a:3, b:2, since the later value overwrites the earlier one in
  // place.
  for (auto& m : members) {
    auto it = seen.find(m.first);
    if (it != seen.end()) {
      out[it->second].second = std::move(m.second);
    } else {
      out.push_back(std::move(m));
      // Keys live in `out`, whose buffer was reserved up front and never moves.
      seen.emplace(out.back().first, out.size() - 1);
    }
  }
  return out;
}

// Texts up to this length fit a string's own buffer.
const std::size_t kInlineText = std::string().capacity();

// One shared empty container, so empty arrays and objects allocate nothing and are sameAs each
// other.
const std::shared_ptr<const void>& emptyArray() {
  static const std::shared_ptr<const void> empty = std::make_shared<const Array>();
  return empty;
}

const std::shared_ptr<const void>& emptyMembers() {
  static const std::shared_ptr<const void> empty = std::make_shared<const Members>();
  return empty;
}
}  // namespace

Value::Value(std::string_view s) : kind_(Kind::string) {
  // Whether a text is held inline depends only on its length, so equal texts are always held the
  // same way.
  if (s.size() <= kInlineText) {
    new (&u_.text) std::string(s);
    held_ = Held::text;
  } else {
    setShared(Kind::string, std::make_shared<const std::string>(s));
  }
}

Value::Value(std::string s) : kind_(Kind::string) {
  if (s.size() <= kInlineText) {
    new (&u_.text) std::string(std::move(s));
    held_ = Held::text;
  } else {
    setShared(Kind::string, std::make_shared<const std::string>(std::move(s)));
  }
}

Value::Value(Array items) {
  setShared(Kind::array, items.empty() ? emptyArray() : std::make_shared<const Array>(std::move(items)));
}

Value::Value(Members members) {
  setShared(Kind::object,
            members.empty() ? emptyMembers() : std::make_shared<const Members>(dedupe(std::move(members))));
}

// Placement new starts the union member's life, and held_ must be set so that reset destroys it.
void Value::setShared(Kind kind, std::shared_ptr<const void> p) {
  kind_ = kind;
  new (&u_.shared) std::shared_ptr<const void>(std::move(p));
  held_ = Held::shared;
}

// Expects this value to hold nothing, as after construction or reset; otherwise the old member
// would not be destroyed.
void Value::copyFrom(const Value& other) {
  kind_ = other.kind_;
  bool_ = other.bool_;
  held_ = other.held_;
  switch (held_) {
    case Held::nothing: u_.num = other.u_.num; break;
    case Held::text: new (&u_.text) std::string(other.u_.text); break;
    case Held::shared: new (&u_.shared) std::shared_ptr<const void>(other.u_.shared); break;
  }
}

// The moved-from value still holds its emptied string or pointer and destroys it itself.
void Value::moveFrom(Value&& other) noexcept {
  kind_ = other.kind_;
  bool_ = other.bool_;
  held_ = other.held_;
  switch (held_) {
    case Held::nothing: u_.num = other.u_.num; break;
    case Held::text: new (&u_.text) std::string(std::move(other.u_.text)); break;
    case Held::shared: new (&u_.shared) std::shared_ptr<const void>(std::move(other.u_.shared)); break;
  }
}

void Value::reset() {
  switch (held_) {
    case Held::nothing: break;
    case Held::text: u_.text.~basic_string(); break;
    case Held::shared: u_.shared.~shared_ptr(); break;
  }
  held_ = Held::nothing;
  kind_ = Kind::null;
  u_.num = 0;
}

Value& Value::operator=(const Value& other) {
  if (this != &other) {
    Value copy(other);  // `other` may live inside this value
    reset();
    moveFrom(std::move(copy));
  }
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    Value moved(std::move(other));  // `other` may live inside this value
    reset();
    moveFrom(std::move(moved));
  }
  return *this;
}

const std::string& Value::asString() const {
  if (kind_ != Kind::string) return kEmptyString;
  return held_ == Held::text ? u_.text : *static_cast<const std::string*>(u_.shared.get());
}
const Array& Value::items() const {
  // Arrays and objects are always held shared, so items and members cast the pointer without
  // checking held_.
  return kind_ == Kind::array ? *static_cast<const Array*>(u_.shared.get()) : kEmptyArray;
}
const Members& Value::members() const {
  return kind_ == Kind::object ? *static_cast<const Members*>(u_.shared.get()) : kEmptyMembers;
}

const Value* Value::find(std::string_view key) const {
  if (kind_ != Kind::object) return nullptr;
  // Keys rarely share both length and first byte, so most are passed over
  // without a call to compare them.
  for (const auto& m : members())
    if (m.first.size() == key.size() && (key.empty() || (m.first[0] == key[0] && m.first == key)))
      return &m.second;
  return nullptr;
}

const Value& Value::operator[](std::string_view key) const {
  const Value* v = find(key);
  // A missing key yields a reference to the static null, which stays valid for the program's life.
  return v ? *v : kNull;
}

std::size_t Value::size() const {
  if (kind_ == Kind::array) return items().size();
  if (kind_ == Kind::object) return members().size();
  return 0;
}

bool Value::sameAs(const Value& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::null: return true;
    case Kind::boolean: return bool_ == other.bool_;
    // Numbers use ==, so 0 and -0 are sameAs while NaN is not sameAs itself.
    case Kind::number: return u_.num == other.u_.num;
    case Kind::string:
      // An inline text never equals a shared one, since how a text is held depends only on its
      // length.
      if (held_ == Held::text || other.held_ == Held::text)
        return held_ == other.held_ && u_.text == other.u_.text;
      return u_.shared == other.u_.shared;
    default: return u_.shared == other.u_.shared;
  }
}

Value withMember(const Value& object, std::string_view key, std::optional<Value> value) {
  // Works on a copy of the members, so the given object is left untouched.
  Members m = object.members();
  auto it = std::find_if(m.begin(), m.end(), [&](const Member& f) { return f.first == key; });
  if (!value) {
    if (it != m.end()) m.erase(it);
  } else if (it != m.end()) {
    it->second = std::move(*value);
  } else {
    m.emplace_back(std::string(key), std::move(*value));
  }
  // Rebuilding runs dedupe again, and removing the last member yields the shared empty object.
  return Value(std::move(m));
}

bool deepEqual(const Value& a, const Value& b) {
  // Values of the same scalar kind that are not sameAs are unequal, which the default case below
  // returns.
  if (a.sameAs(b)) return true;
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::string: return a.asString() == b.asString();
    case Kind::array: {
      const Array& x = a.items();
      const Array& y = b.items();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (!deepEqual(x[i], y[i])) return false;
      return true;
    }
    case Kind::object: {
      // Objects compare by key lookup, so member order does not matter.
      if (a.size() != b.size()) return false;
      for (const auto& [key, value] : a.members()) {
        const Value* other = b.find(key);
        if (!other || !deepEqual(value, *other)) return false;
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace folian::json
