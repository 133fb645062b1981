// A small vocabulary of field rules, so that each record type's rules read
// as a table. A rule reports problems as "<dotted path>: <problem>"; a value
// that passes costs no allocation (rules are built once, paths are written
// out only for a problem).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "folian/json.h"

namespace folian::records::schema {

using Problems = std::vector<std::string>;

// The dotted path of a value: a chain of stack frames that rules extend as
// they descend (a field name or a list index), so nothing is built unless a
// problem is reported. The root is the empty path.
class Path {
 public:
  Path() = default;
  Path(const Path& parent, std::string_view name) : parent_(&parent), name_(name) {}
  Path(const Path& parent, std::size_t index) : parent_(&parent), index_(index) {}
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;

  bool empty() const { return parent_ == nullptr; }
  std::string str() const;

 private:
  void appendTo(std::string& out) const;

  const Path* parent_ = nullptr;
  std::string_view name_;
  std::size_t index_ = SIZE_MAX;  // SIZE_MAX: a named field
};

// "<path><text>", for problem messages: path + ": must be text".
std::string operator+(const Path& path, std::string_view text);

using Rule = std::function<void(const json::Value& value, const Path& path, Problems& out)>;

struct Field {
  std::string_view name;
  bool required;
  Rule rule;
};

void checkFields(const json::Value& object, const std::vector<Field>& fields, const Path& path,
                 Problems& out);

// Value forms.
bool isStamp(std::string_view s);   // Day, or Day "T" HH:MM, or with :SS
bool isDay(std::string_view s);     // a real calendar day
bool isTimeOfDay(std::string_view s);

Rule text(std::size_t min = 0, std::size_t max = SIZE_MAX);  // lengths in UTF-16 units
Rule textOrNull(std::size_t max = SIZE_MAX);
Rule pattern(bool (*test)(std::string_view), std::string_view what);
Rule stamp();
Rule stampOrNull();
Rule day();
Rule boolean();
Rule trueOnly();
Rule integer(double min, double max);
Rule number();  // any finite number
Rule oneOf(std::initializer_list<std::string_view> values);
Rule ref();
Rule refOrNull();
Rule refList(bool unique = false);
Rule textList(std::size_t maxItems = SIZE_MAX, std::size_t maxLength = SIZE_MAX);
Rule object(std::vector<Field> fields);
Rule anyObject();
Rule anyList();
Rule listOf(Rule item, std::size_t maxItems = SIZE_MAX, std::string_view tooMany = {});
Rule both(Rule a, Rule b);
Rule orNull(Rule rule);  // null, or a value that passes `rule`

}  // namespace folian::records::schema
