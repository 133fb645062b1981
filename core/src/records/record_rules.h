// The field rules of every record type.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "folian/json.h"

namespace folian::records {

// The problems of one record, each "<dotted path>: <problem>"; empty when the
// record passes. A type without rules gives the single problem
// "unknown type <type>".
std::vector<std::string> recordProblems(const json::Value& record);

// The checks of a note's property list; nullopt when it passes, else the
// message to refuse it with.
std::optional<std::string> propertiesProblem(const json::Value& properties);

}  // namespace folian::records
