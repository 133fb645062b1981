#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "folian/json.h"

namespace folian::json {
namespace {
const std::string kEmptyString;
const Array kEmptyArray;
const Members kEmptyMembers;
const Value kNull;

// Replaces earlier duplicates in place, keeping the first key's position.
Members dedupe(Members members) {
  if (members.size() < 2) return members;
  if (members.size() <= 16) {
    // Most objects have no duplicate: find out with a cheap pass over hashes.
    std::size_t hashes[16];
    bool duplicate = false;
    for (std::size_t i = 0; i < members.size() && !duplicate; ++i) {
      hashes[i] = std::hash<std::string_view>{}(members[i].first);
      for (std::size_t j = 0; j < i && !duplicate; ++j)
        duplicate = hashes[j] == hashes[i] && members[j].first == members[i].first;
    }
    if (!duplicate) return members;
    Members out;
    out.reserve(members.size());
    for (auto& m : members) {
      bool replaced = false;
      for (auto& o : out)
        if (o.first == m.first) {
          o.second = std::move(m.second);
          replaced = true;
          break;
        }
      if (!replaced) out.push_back(std::move(m));
    }
    return out;
  }
  std::unordered_map<std::string_view, std::size_t> seen;
  Members out;
  out.reserve(members.size());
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
}  // namespace

Value::Value(std::string s)
    : kind_(Kind::string), ptr_(std::make_shared<const std::string>(std::move(s))) {}
Value::Value(Array items)
    : kind_(Kind::array), ptr_(std::make_shared<const Array>(std::move(items))) {}
Value::Value(Members members)
    : kind_(Kind::object), ptr_(std::make_shared<const Members>(dedupe(std::move(members)))) {}

const std::string& Value::asString() const {
  return kind_ == Kind::string ? *static_cast<const std::string*>(ptr_.get()) : kEmptyString;
}
const Array& Value::items() const {
  return kind_ == Kind::array ? *static_cast<const Array*>(ptr_.get()) : kEmptyArray;
}
const Members& Value::members() const {
  return kind_ == Kind::object ? *static_cast<const Members*>(ptr_.get()) : kEmptyMembers;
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
    case Kind::number: return num_ == other.num_;
    default: return ptr_ == other.ptr_;
  }
}

Value withMember(const Value& object, std::string_view key, std::optional<Value> value) {
  Members m = object.members();
  auto it = std::find_if(m.begin(), m.end(), [&](const Member& f) { return f.first == key; });
  if (!value) {
    if (it != m.end()) m.erase(it);
  } else if (it != m.end()) {
    it->second = std::move(*value);
  } else {
    m.emplace_back(std::string(key), std::move(*value));
  }
  return Value(std::move(m));
}

bool deepEqual(const Value& a, const Value& b) {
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
