// Short display names of records.
#pragma once

#include <string>

#include "folian/json.h"

namespace folian::records {

// Empty for no record (null); an organization's `short` name, else its
// title; a person's first word, unless the title has fewer than two words,
// contains "&" or contains "family" in any case (then the whole title); any
// other record's title.
std::string shortName(const json::Value& record);

}  // namespace folian::records
