/*
 * Gives each error code the lower-case, dashed name it is reported under by scanning a fixed table
 * of seven pairs, and names any code not in the table "invalid".
 */
#include "folian/result.h"

#include <array>

namespace folian {
namespace {
constexpr std::array<std::pair<ErrorCode, std::string_view>, 7> kNames{{
    {ErrorCode::invalid, "invalid"},
    {ErrorCode::forbidden, "forbidden"},
    {ErrorCode::notFound, "not-found"},
    {ErrorCode::conflict, "conflict"},
    {ErrorCode::locked, "locked"},
    {ErrorCode::duplicateTitle, "duplicate-title"},
    {ErrorCode::needsConnection, "needs-connection"},
}};
}  // namespace

std::string_view errorCodeName(ErrorCode code) {
  for (const auto& [c, name] : kNames)
    if (c == code) return name;
  return "invalid";
}

}  // namespace folian
