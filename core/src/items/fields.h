// The property fields of typed records: for each record type, the fields
// that `prop.set`, `link` and `unlink` may change, with their labels and
// kinds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace folian::items {

enum class Kind {
  text, longtext, email, phone, url, number, money, date, datetime, daterange, time, boolean, tags, select,
  relation, computed
};

struct Field {
  std::string key;
  std::string label;
  Kind kind = Kind::text;
  std::vector<std::string> options;  // select
  std::vector<std::string> to;       // relation: the record types it may name
  bool many = false;                 // relation: a list
  bool readonly = false;
};

// The field of the type with that key, or nullptr. Types without a table
// of their own here (people, organizations, business records) have none.
const Field* fieldOf(std::string_view type, std::string_view key);

// Fields that have operations of their own and never change through prop.set.
bool changesOnlyByOwnAction(std::string_view type, std::string_view key);

// "Person", "Organization", "Project", … for messages.
std::string typeLabel(std::string_view type);

}  // namespace folian::items
