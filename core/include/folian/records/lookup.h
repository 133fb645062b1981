// Finding records: by identifier and alias, by reference key, by title; and
// making slugs and handles unique within a state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "folian/records/state.h"

namespace folian::records {

// The record stored under the identifier; else the record whose `ids` lists
// it (the later one in storage order when several do); else nullptr.
const Record* findRecord(const VaultState& state, std::string_view id);

// The tables reference keys resolve through, built in creation order
// (`created`, then identifier); the earliest record wins every table but
// `invoice`, where the later one overwrites.
struct LookupTables {
  std::unordered_map<std::string, std::string> title, alias, handle, tag, invoice;
};
const LookupTables& lookupTables(const VaultState& state);

// The identifier a key ("page:…", "person:…", "tag:…", "invoice:…") names.
std::optional<std::string> resolveRef(const VaultState& state, std::string_view key);

// The note body's own title, else the record's title, else "".
std::string noteTitle(const json::Value& record);
// "Deleted" for no record; its title; its type's title; else its slug.
std::string titleOf(const json::Value* record);

// The first free of base, base-2, base-3, … in the slug space of `type`
// (person and org share one), leaving out `except`.
std::string uniqueSlug(const VaultState& state, std::string_view type, std::string_view slug,
                       std::string_view except = {});
// The same over the note slugs of every record with a note body.
std::string uniqueNoteSlug(const VaultState& state, std::string_view slug);
// `field` is "handle" (people and organizations) or "tag" (projects and
// places); comparisons ignore case; an empty base is "x".
std::string uniqueHandle(const VaultState& state, std::string_view field, std::string_view base,
                         std::string_view except = {});

}  // namespace folian::records
