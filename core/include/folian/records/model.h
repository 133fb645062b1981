// The record types, folder roles and relations of the vault, and the facet
// tests on records.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folian/json.h"

namespace folian::records {

enum class TypeClass { page, record, system };

struct TypeInfo {
  std::string_view type;
  TypeClass cls;
  std::string_view label;
  std::string_view plural;
  std::string_view icon;
  std::string_view tree;      // "notes", "wiki" or empty
  std::string_view homeRole;  // the role of the folder where new pages land
};

std::span<const TypeInfo> typeTable();
const TypeInfo* typeInfo(std::string_view type);

// The message a locked folder with this role shows when it refuses a change.
std::optional<std::string_view> folderRoleMessage(std::string_view role);
bool isFolderRole(std::string_view role);

struct Relation {
  std::string_view key;
  std::string_view from;
  std::string_view field;  // dotted for nested fields ("links.people", "shares.person")
  std::vector<std::string_view> to;
  bool many;
  std::string_view section;
};
std::span<const Relation> relationTable();

// The record's `type`, or the type its identifier implies.
std::string recordType(const json::Value& record);

bool isPageType(std::string_view type);  // note, topic, person, org, place, project
bool isPage(const json::Value& record);
bool isPageLike(const json::Value& record);  // a page, or an item with a body

// False for anything but an item; for `reminders`, true when non-empty; else
// true when the field is present.
bool hasFacet(const json::Value& record, std::string_view facet);

// "note", "todo" or "event" for items by their facets, else the type.
std::string kindOf(const json::Value& record);

}  // namespace folian::records
