// What this build is: the app kind written into every envelope (and naming
// the local database and backup files), and the words the first-run and
// unlock screens show. The front end's `appDescriptor` holds the same values.
#pragma once

#include <string_view>

namespace folian::vault {

struct AppDescriptor {
  std::string_view kind;
  std::string_view label;
  std::string_view promise;
  std::string_view description;
};

inline constexpr AppDescriptor kAppDescriptor{
    "folian",
    "Folian",
    "Documents, without the searching.",
    "Important documents and their details, kept together.",
};

}  // namespace folian::vault
