// The operations on pages, notes and their texts, and the notebook's
// templates and saved views.
#include <algorithm>
#include <unordered_set>

#include "documents/ops_support.h"
#include "folian/documents/folders.h"
#include "folian/documents/notes.h"
#include "folian/records/document.h"
#include "folian/records/hash.h"
#include "folian/records/ids.h"
#include "folian/records/indexes.h"
#include "folian/records/lookup.h"
#include "folian/records/model.h"
#include "folian/records/text.h"
#include "folian/time/dates.h"
#include "folian/unicode.h"
#include "records/record_rules.h"

namespace folian::documents {
namespace {

using json::Value;
using Fields = std::vector<std::pair<std::string, std::optional<Value>>>;

// A daily note is recognized in two shapes. A record with a body facet counts when body.date is a
// string. Any other record counts only when its type is "note" and it has a top-level string date.
bool isDaily(const Record& r) {
  if (records::hasFacet(r, "body")) return r["body"]["date"].isString();
  return r["type"].asString() == "note" && r["date"].isString();
}

// Collapses the whitespace, then cuts at the first space, so a collapsed "Ana Marie" gives "Ana".
// A one-word title is returned whole, because find yields npos and substr then keeps the rest.
std::string firstWord(std::string_view title) {
  std::string t = collapseSpace(title);
  return t.substr(0, t.find(' '));
}

// An organization's title without the legal-form words.
std::string withoutLegalForm(std::string_view title) {
  // The forms are lowercase and are matched whole against a lowercased word, so "LLC" matches.
  // "Inc." keeps its dot and does not match "inc".
  static const char* kForms[] = {"d.o.o.", "s.p.", "d.d.", "llc", "ltd", "inc"};
  std::string out;
  std::string t = collapseSpace(title);
  std::size_t start = 0;
  // Walks the space-separated words in order. The loop ends at the break after the last word.
  // Example: "Acme Ltd," splits into "Acme" and "Ltd,". The comma is stripped for the test, "ltd"
  // matches, and the result is "Acme".
  while (start <= t.size()) {
    std::size_t space = t.find(' ', start);
    std::string word = t.substr(start, space == std::string::npos ? std::string::npos : space - start);
    std::string bare = word;
    while (!bare.empty() && (bare.back() == ',' || bare.back() == ';')) bare.pop_back();
    std::string lower = bare;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (std::none_of(std::begin(kForms), std::end(kForms), [&](const char* f) { return lower == f; }))
      out += (out.empty() ? "" : " ") + word;
    if (space == std::string::npos) break;
    start = space + 1;
  }
  return out;
}

// Picks the candidate colour used by the fewest open projects. A project counts when its status is
// not "Done" and archived is null. The test is strict, so ties go to the earlier candidate, and an
// empty vault gives "blue". Example: blue used 2 times, plum 0, crimson 0 gives plum.
std::string leastUsedColour(const records::VaultState& state) {
  static const char* kCandidates[] = {"blue", "plum", "crimson", "brown", "teal", "orange"};
  std::string best;
  std::size_t bestCount = 0;
  for (const char* c : kCandidates) {
    std::size_t n = 0;
    for (const Record& p : records::recordsOfType(state, "project"))
      if (p["status"].asString() != "Done" && p["archived"].isNull() && p["color"].asString() == c) ++n;
    // best.empty() makes the first candidate the starting choice even when its count is high.
    if (best.empty() || n < bestCount) {
      best = c;
      bestCount = n;
    }
  }
  return best;
}

// Checks the byte size first. A UTF-8 text never has fewer bytes than UTF-16 units, so a text
// within the limit in bytes is within it in units as well. Only longer texts pay for the UTF-16
// count.
std::optional<OpError> bodyTooLong(const std::string& text) {
  if (text.size() > records::kMaxBodyLength && unicode::utf16Length(text) > records::kMaxBodyLength)
    return OpError::invalid("A page is limited to 500,000 characters", std::string("body"));
  return std::nullopt;
}

// Validates everything before any write. The type must be a page type. The id must start with
// "<type>:", as in "person:x" for a person, and must pass isRecordId.
Out pageCreate(OpContext& ctx, const Value& args) {
  const std::string& type = args["type"].asString();
  const std::string& id = args["id"].asString();
  if (!records::isPageType(type)) return OpError::invalid(type + " is not a page type", std::string("type"));
  if (id.rfind(type + ":", 0) != 0 || !records::isRecordId(id)) return OpError::invalid("Bad id", std::string("id"));
  const records::VaultState& state = *ctx.state();
  std::string folder = args["folder"].asString();
  // With no folder given, the type's home folder is used. For topics the fallback is the first
  // unlocked folder of the wiki tree, in recordsOfType order.
  if (folder.empty()) {
    if (const Record* home = records::homeFolder(state, type)) folder = (*home)["id"].asString();
  }
  if (folder.empty() && type == "topic")
    for (const Record& f : records::recordsOfType(state, "folder"))
      if (f["tree"].asString() == "wiki" && !f["locked"].asBool()) {
        folder = f["id"].asString();
        break;
      }
  // Placement and title uniqueness are checked against the folder actually chosen, and titleCheck
  // receives the new id.
  if (folder.empty()) return OpError::invalid("No folder to put it in", std::string("folder"));
  if (auto m = placementCheck(state, type, folder)) return OpError::invalid(*m, std::string("folder"));
  if (auto e = titleCheck(state, type, args["title"].asString(), folder, id)) return *e;
  std::string title = collapseSpace(args["title"].asString());
  const Value* date = args.find("date");
  // date may be absent or null. Any other value must be a string that time::isDay accepts.
  if (date && !date->isNull() && !(date->isString() && time::isDay(date->asString())))
    return OpError::invalid("Bad date", std::string("date"));
  bool hasDate = date && date->isString();
  const Value* given = args.find("body");
  // An absent or null body means no given text. Any other non-string value is rejected.
  if (given && !given->isNull() && !given->isString()) return OpError::invalid("The text must be a string", std::string("body"));
  bool hasBody = given && given->isString();
  if (hasBody)
    if (auto e = bodyTooLong(given->asString())) return *e;

  std::optional<std::string> text;
  json::Members rec;
  // Notes are stored as type "item" with a body facet holding the folder and the optional date.
  // The slug is the given one, or else the slugified title, and is made unique among items.
  if (type == "note") {
    std::string slug = args["slug"].isString() && !args["slug"].asString().empty() ? args["slug"].asString()
                                                                                    : records::slugify(title);
    json::Members body{{"folder", folder}};
    if (hasDate) body.emplace_back("date", *date);
    rec = {{"id", id}, {"type", "item"}, {"slug", records::uniqueSlug(state, "item", slug)}, {"title", title},
           {"body", Value(std::move(body))}};
    // When props.event names an existing record, the note is linked to it through links.about,
    // using that record's stored id.
    const Value& event = args["props"]["event"];
    if (event.isString())
      if (const Record* target = records::findRecord(state, event.asString()))
        rec.emplace_back("links", Value::object({{"about", (*target)["id"]}}));
    // A note without given text starts with a heading made from its title. For example, "Plan"
    // gives "# Plan\n\n".
    text = hasBody ? given->asString() : "# " + title + "\n\n";
  } else {
    // Other page types keep folder and slug at the top level. The slug is unique within the type.
    rec = {{"id", id}, {"type", type}, {"slug", records::uniqueSlug(state, type, records::slugify(title))},
           {"title", title}, {"folder", folder}};
    if (type == "person") {
      // A person's handle comes from the first word of the title. An org's handle comes from the
      // title without its legal form, so "Acme d.o.o." is slugified from "Acme".
      rec.emplace_back("handle", records::uniqueHandle(state, "handle", records::slugify(firstWord(title))));
      rec.emplace_back("tags", Value(json::Array{}));
    } else if (type == "org") {
      rec.emplace_back("handle", records::uniqueHandle(state, "handle", records::slugify(withoutLegalForm(title))));
    } else if (type == "place") {
      // Places start with fixed defaults and empty lists for units, readings and monthly bills.
      rec.emplace_back("tag", records::uniqueHandle(state, "tag", records::slugify(firstWord(title))));
      rec.emplace_back("kind", "Other");
      rec.emplace_back("address", "");
      rec.emplace_back("color", "gray");
      rec.emplace_back("sharedMeters", false);
      rec.emplace_back("units", Value(json::Array{}));
      rec.emplace_back("readings", Value(json::Array{}));
      rec.emplace_back("utilitiesToTenant", false);
      rec.emplace_back("monthlyBills", Value(json::Array{}));
    } else if (type == "project") {
      rec.emplace_back("tag", records::uniqueHandle(state, "tag", records::slugify(firstWord(title))));
      rec.emplace_back("status", "Active");
      // A new project gets the colour least used by open projects at this moment.
      rec.emplace_back("color", leastUsedColour(state));
    } else if (type == "topic") {
      rec.emplace_back("sources", Value(json::Array{}));
    }
    if (hasDate) rec.emplace_back("date", *date);
    // Only topics get a default heading. Other page types without given text get no setBody call
    // at all.
    if (hasBody) text = given->asString();
    else if (type == "topic") text = "# " + title + "\n\n";
  }

  std::optional<Value> bound;
  // When the role folder for places or projects sits in the notes tree, the new page gets a notes
  // folder bound to it. The caller must supply a folder-typed boundFolderId. The folder's slug is
  // that id's suffix, its dir is made unique under the role folder, and bind points back at the
  // page.
  if (type == "place" || type == "project") {
    const Record* roleFolder = records::folderByRole(state, type == "place" ? "places" : "projects");
    if (roleFolder && (*roleFolder)["tree"].asString() == "notes") {
      const std::string& boundId = args["boundFolderId"].asString();
      if (records::typeOfId(boundId) != "folder" || !records::isRecordId(boundId))
        return OpError::invalid("boundFolderId required", std::string("boundFolderId"));
      const std::string& parent = (*roleFolder)["id"].asString();
      bound = Value::object({{"id", boundId},
                             {"type", "folder"},
                             {"slug", records::idSuffix(boundId)},
                             {"title", title},
                             {"tree", "notes"},
                             {"parent", parent},
                             {"dir", uniqueDir(state, "notes", parent, title, boundId)},
                             {"locked", false},
                             {"bind", id}});
    }
  }
  // The page is created and its text set before the bound folder. The folder record carries the
  // page id in bind.
  auto made = ctx.create(Value(std::move(rec)));
  if (!made) return made.error();
  if (text) ctx.setBody(id, *text);
  if (bound) {
    auto folderMade = ctx.create(*bound);
    if (!folderMade) return folderMade.error();
  }
  ctx.log("created", id, "Created " + inLog(title));
  std::string toast = (type == "project" ? "Created project " : "Created ") + inToast(title);
  // The route is computed from the created record against the state after the creation.
  return toastOut(toast, records::routeOf(&*made, *ctx.state()));
}

Out pageRename(OpContext& ctx, const Value& args) {
  auto found = ctx.must(args["id"].asString());
  if (!found) return found.error();
  // Copied, so the title, aliases and facets read below are those from before the patches that
  // follow.
  const Record r = *found;
  const std::string id = r["id"].asString();
  if (!records::isPageLike(r)) return OpError::invalid("Only pages can be renamed");
  if (isDaily(r))
    return codeError(ErrorCode::locked, "Daily notes are named by their date.", std::string("title"));
  // A record with a time facet whose source is a string other than "orvo" is read-only. That holds
  // only while body.title is empty; once the event carries its own note title, the rename edits
  // that title.
  if (records::hasFacet(r, "time") && r["time"]["source"].isString() && r["time"]["source"].asString() != "orvo" &&
      r["body"]["title"].asString().empty())
    return codeError(ErrorCode::forbidden, "Events are read-only. Edit them in Google Calendar.");
  auto placement = placementOf(r);
  // Uniqueness is checked within the page's current type and folder.
  if (auto e = titleCheck(*ctx.state(), placement->type, args["title"].asString(), placement->folder, id)) return *e;
  std::string title = collapseSpace(args["title"].asString());
  std::string old = pageTitle(r);
  // Compared after whitespace collapse, so "A  B" renamed to "A B" does nothing.
  if (title == old) return nothing();

  // Rebuilds the aliases. Any alias that normalizes to the new title is dropped, so the new name
  // is never also an alias. known records whether the old title is already present verbatim.
  std::string folded = records::normalizeText(title);
  json::Array aliases;
  bool known = false;
  for (const Value& a : r["aliases"].items()) {
    if (a.isString() && records::normalizeText(a.asString()) == folded) continue;
    known = known || a.asString() == old;
    aliases.push_back(a);
  }
  // addAlias is on unless it is explicitly the boolean false.
  bool addAlias = !(args["addAlias"].isBool() && !args["addAlias"].asBool());
  // The old title becomes an alias once, and only when it is non-empty and does not normalize to
  // the new title. Example: aliases ["Beta"], renaming "Alpha" to "Beta", gives ["Alpha"].
  if (addAlias && !known && !old.empty() && records::normalizeText(old) != folded) aliases.push_back(old);
  Fields fields{{"aliases", Value(std::move(aliases))}};
  // The title lives in body.title when that is set, as on event-backed notes. Otherwise it lives
  // in the top-level title field.
  if (records::hasFacet(r, "body") && !r["body"]["title"].asString().empty())
    fields.emplace_back("body", json::withMember(r["body"], "title", Value(title)));
  else
    fields.emplace_back("title", Value(title));
  auto renamed = ctx.patch(id, fields);
  if (!renamed) return renamed.error();
  const std::string type = r["type"].asString();
  // The text's heading is rewritten only when retitleHeading returns a new text; otherwise the
  // body stays untouched.
  if (records::hasFacet(r, "body") || type == "note" || type == "topic")
    if (auto text = ctx.body(id))
      if (auto next = retitleHeading(*text, old, title)) ctx.setBody(id, *next);
  // Every folder bound to this page takes the new title. The first failure stops the op after the
  // page itself has been renamed.
  for (const Record& f : records::recordsOfType(*ctx.state(), "folder"))
    if (f["bind"].asString() == id) {
      auto done = ctx.patch(f["id"].asString(), {{"title", Value(title)}});
      if (!done) return done.error();
    }
  ctx.log("renamed", id, "Renamed " + inLog(old) + " to " + inLog(title));
  return toastOut("Renamed to " + inToast(title), records::routeOf(ctx.get(id), *ctx.state()));
}

Out pageArchive(OpContext& ctx, const Value& args) {
  auto r = ctx.must(args["id"].asString());
  if (!r) return r.error();
  if (!records::isPageLike(*r)) return OpError::invalid("Only pages can be archived");
  // The person marked isYou can never be archived.
  if ((*r)["type"].asString() == "person" && (*r)["isYou"].asBool())
    return codeError(ErrorCode::forbidden, "This is you. It can't be archived.");
  // Archiving an already archived page is a no-op with no log. Otherwise archived holds the time
  // from ctx.now().
  if (!(*r)["archived"].isNull()) return nothing();
  const std::string id = (*r)["id"].asString();
  auto done = ctx.patch(id, {{"archived", Value(ctx.now())}});
  if (!done) return done.error();
  std::string title = displayTitle(*r);
  ctx.log("archived", id, "Archived " + inLog(title));
  return toastOut("Archived " + inToast(title));
}

Out pageRestore(OpContext& ctx, const Value& args) {
  auto r = ctx.must(args["id"].asString());
  if (!r) return r.error();
  if (!records::isPageLike(*r)) return OpError::invalid("Only pages can be restored");
  // Restoring a page that is not archived does nothing. Restoring sets archived back to null.
  if ((*r)["archived"].isNull()) return nothing();
  const std::string id = (*r)["id"].asString();
  auto done = ctx.patch(id, {{"archived", Value()}});
  if (!done) return done.error();
  std::string title = displayTitle(*r);
  ctx.log("restored", id, "Restored " + inLog(title));
  return toastOut("Restored " + inToast(title));
}

Out pageMove(OpContext& ctx, const Value& args) {
  // The target must be a folder record. Each id is handled in turn, and the first error returns
  // while earlier moves in this call stay applied.
  auto target = ctx.must(args["folder"].asString(), "folder");
  if (!target) return target.error();
  const std::string folder = (*target)["id"].asString();
  const std::string folderName = folderTitle(*target);
  std::vector<std::string> ids = idList(args["ids"]);
  if (ids.empty()) return OpError::invalid("Nothing to move", std::string("ids"));
  std::vector<std::string> moved;
  for (const std::string& id : ids) {
    auto r = ctx.must(id);
    if (!r) return r.error();
    // Folders go through folderMoveCheck and reparent. Pages go through placementCheck and fileIn.
    if ((*r)["type"].asString() == "folder") {
      if (auto m = folderMoveCheck(*ctx.state(), id, folder)) return codeError(ErrorCode::locked, *m);
      if (auto e = reparent(ctx, *r, folder)) return *e;
    } else {
      auto placement = placementOf(*r);
      if (!placement) return OpError::invalid("Only pages and folders move between folders");
      if (auto m = placementCheck(*ctx.state(), placement->type, folder)) return codeError(ErrorCode::locked, *m);
      // The placement check runs before this skip, so a page already in a folder that fails the
      // check still returns an error. A page that is already in place is neither logged nor
      // counted.
      if (placement->folder == folder) continue;
      if (auto e = fileIn(ctx, *r, folder)) return *e;
    }
    std::string title = displayTitle(*r);
    ctx.log("moved", id, "Moved " + inLog(title) + " to " + inLog(folderName));
    moved.push_back(title);
  }
  if (moved.empty()) return nothing();
  // The toast counts moved entries, folders included, and names the item when there is exactly
  // one.
  if (moved.size() == 1) return toastOut("Moved " + inToast(moved[0]) + " to " + inToast(folderName));
  return toastOut("Moved " + std::to_string(moved.size()) + " pages to " + inToast(folderName));
}

// Where to navigate after a delete, by type. Person and org are tested before the body facet, so
// they go to people even if they carry one. Other types give nullopt.
std::optional<std::string> deletedNav(const Record& r) {
  const std::string type = r["type"].asString();
  if (type == "person" || type == "org") return "#/people";
  if (records::hasFacet(r, "body") || type == "note") return "#/notes";
  if (type == "topic" || type == "project") return "#/wiki";
  if (type == "invoice") return "#/invoices";
  if (type == "place") return "#/money";
  return std::nullopt;
}

Out deleteRecord(OpContext& ctx, const Value& args) {
  auto found = ctx.must(args["id"].asString());
  if (!found) return found.error();
  const Record r = *found;
  const std::string id = r["id"].asString();
  // Folders have their own delete op; deletableReason can refuse any other record.
  if (r["type"].asString() == "folder") return OpError::invalid("Use folder.delete for folders");
  if (auto reason = records::deletableReason(r, *ctx.state())) return codeError(ErrorCode::forbidden, *reason);
  // A page's bound folder is handled first. With notes set to "move", the children move out and
  // the folder is removed. Otherwise the folder stays and its bind is cleared.
  if (const Record* boundPtr = boundFolderOf(*ctx.state(), id)) {
    const Record bound = *boundPtr;
    const std::string boundId = bound["id"].asString();
    if (args["notes"].asString() == "move") {
      std::string parent = bound["parent"].asString();
      // Pages fall back to the notes root when the bound folder has no parent. Subfolders are
      // reparented to the folder's recorded parent without that fallback.
      if (parent.empty())
        if (const Record* root = notesRoot(*ctx.state())) parent = (*root)["id"].asString();
      // The children are listed once, before any of them is moved.
      std::vector<Record> children = records::childrenOf(*ctx.state(), boundId);
      for (const Record& child : children) {
        if (child["type"].asString() == "folder") {
          if (auto e = reparent(ctx, child, bound["parent"].asString())) return *e;
        } else if (auto e = fileIn(ctx, child, parent)) {
          return *e;
        }
      }
      auto gone = ctx.remove(boundId);
      if (!gone) return gone.error();
    } else {
      auto kept = ctx.patch(boundId, {{"bind", std::nullopt}});
      if (!kept) return kept.error();
    }
  }
  // The page itself is removed after its bound folder, and the copy r still supplies its title and
  // route.
  auto gone = ctx.remove(id);
  if (!gone) return gone.error();
  std::string title = displayTitle(r);
  ctx.log("deleted", id, "Deleted " + inLog(title));
  return toastOut("Deleted " + inToast(title), deletedNav(r));
}

Out bodySet(OpContext& ctx, const Value& args) {
  auto r = ctx.must(args["id"].asString());
  if (!r) return r.error();
  if (!records::isPageLike(*r)) return OpError::invalid("Only pages have a body");
  const std::string id = (*r)["id"].asString();
  const Value& body = args["body"];
  if (!body.isString()) return OpError::invalid("The text must be a string", std::string("body"));
  if (auto e = bodyTooLong(body.asString())) return *e;
  const records::VaultState& state = *ctx.state();
  // Optimistic concurrency: a string base must equal the page's current etag. A page with no
  // stored body is represented by the hash of empty text, so a draft based on an empty page still
  // matches.
  const std::string* current = state.body(id);
  if (const Value* base = args.find("base"); base && base->isString()) {
    const std::string* etag = state.etag(id);
    if (base->asString() != (etag ? *etag : records::blobHash("")))
      return codeError(ErrorCode::conflict, "This note changed while you were editing. Your draft is still available.");
  }
  // A missing body counts as empty text. Identical text is neither written nor logged.
  if ((current ? *current : std::string()) == body.asString()) return nothing();
  ctx.setBody(id, body.asString());
  Fields fields;
  // A write by the agent/wiki actor clears the seeded field when the record has one. The patch is
  // called even when fields is empty.
  if (ctx.call().actor.who == "agent/wiki" && (*r).find("seeded")) fields.emplace_back("seeded", std::nullopt);
  auto stamped = ctx.patch(id, fields);
  if (!stamped) return stamped.error();
  ctx.log("edited", id, "Edited " + inLog(displayTitle(*r)));
  return nothing();
}

Out bodyFile(OpContext& ctx, const Value& args) {
  auto r = ctx.must(args["id"].asString());
  if (!r) return r.error();
  // Only records with a body facet can be filed, and only into a folder of the notes tree. A note
  // already in that folder is a no-op.
  if (!records::hasFacet(*r, "body")) return OpError::invalid("Only notes are filed in folders");
  auto folder = ctx.must(args["folder"].asString(), "folder");
  if (!folder) return folder.error();
  if ((*folder)["tree"].asString() != "notes") return OpError::invalid("Pick a Notes folder", std::string("folder"));
  const std::string folderId = (*folder)["id"].asString();
  if ((*r)["body"]["folder"].asString() == folderId) return nothing();
  if (auto e = fileIn(ctx, *r, folderId)) return *e;
  const std::string& name = (*folder)["title"].asString();
  // An untitled folder is named generically in the log and the toast.
  ctx.log("moved", (*r)["id"].asString(), "Moved to " + (name.empty() ? std::string("a folder") : inLog(name)));
  return toastOut("Moved to " + (name.empty() ? std::string("the folder") : inToast(name)));
}

Out noteDaily(OpContext& ctx, const Value& args) {
  const Value& date = args["date"];
  if (!date.isString() || !time::isDay(date.asString())) return OpError::invalid("Bad date", std::string("date"));
  const std::string day = date.asString();
  // The id is derived from the day, so each day has at most one daily note. Asking again only
  // navigates to it.
  const std::string id = "note:" + day;
  std::string route = "#/notes/" + day;
  if (records::findRecord(*ctx.state(), id)) return navOut(route);
  const Record* root = notesRoot(*ctx.state());
  if (!root) return OpError::invalid("The vault root is missing");
  std::string title = dailyNoteTitle(*ctx.state(), day);
  // The daily note lives in the notes root with body.date set, so isDaily recognizes it. Its
  // heading uses time::longDate, or the raw day when that yields nothing.
  auto made = ctx.create(Value::object({{"id", id},
                                        {"type", "item"},
                                        {"slug", day},
                                        {"title", title},
                                        {"body", Value::object({{"folder", (*root)["id"]}, {"date", day}})}}));
  if (!made) return made.error();
  ctx.setBody(id, "# " + time::longDate(day).value_or(day) + "\n\n");
  ctx.log("created", id, "Created " + inLog(title));
  return navOut(route);
}

Out noteMeeting(OpContext& ctx, const Value& args) {
  const records::VaultState& state = *ctx.state();
  const std::string& eventId = args["eventId"].asString();
  const Record* found = ctx.get(eventId);
  // The event must be an item with a time facet.
  if (!found || (*found)["type"].asString() != "item" || !records::hasFacet(*found, "time"))
    return codeError(ErrorCode::notFound, "Event not found");
  const Record event = *found;
  // An event that is already a note opens directly. So does an existing note whose links.about
  // names this event.
  if (records::hasFacet(event, "body")) return navOut(records::routeOf(&event, state));
  for (const Record& note : records::recordsWithFacet(state, "body"))
    if (note["links"]["about"].asString() == eventId) return navOut(records::routeOf(&note, state));
  // Meeting notes go to the folder with the meetings role, or else to the notes root.
  const Record* folder = records::folderByRole(state, "meetings");
  if (!folder) folder = notesRoot(state);
  if (!folder) return OpError::invalid("No folder for meeting notes");
  const std::string folderId = (*folder)["id"].asString();
  const std::string& id = args["id"].asString();
  if (!records::isRecordId(id)) return OpError::invalid("Bad id", std::string("id"));
  std::string title = meetingNoteTitle(state, event["title"].asString(), event["time"]["start"].asString());
  std::string slug = records::uniqueNoteSlug(state, records::slugify(title));
  std::string text = "# " + title + "\n\n";
  const Value& description = event["time"]["description"];
  std::string subject = id;
  // An event with a non-empty description gets a separate note item linked to it through
  // links.about.
  if (description.isString() && !description.asString().empty()) {
    auto made = ctx.create(Value::object({{"id", id},
                                          {"type", "item"},
                                          {"slug", slug},
                                          {"title", title},
                                          {"body", Value::object({{"folder", folderId}})},
                                          {"links", Value::object({{"about", eventId}})}}));
    if (!made) return made.error();
    ctx.setBody(id, text);
  } else {
    // Without a description, the event itself becomes the note. It gets a body facet holding
    // folder, title and slug. The new id is added to its ids and the title to its aliases. The
    // text is stored under the event's id, after an explicit check that the new id is unused.
    if (records::findRecord(state, id)) return OpError::invalid(id + " already exists");
    json::Array ids = event["ids"].items();
    ids.push_back(id);
    json::Array aliases = event["aliases"].items();
    aliases.push_back(title);
    auto done = ctx.patch(eventId, {{"body", Value::object({{"folder", folderId}, {"title", title}, {"slug", slug}})},
                                    {"ids", Value(std::move(ids))},
                                    {"aliases", Value(std::move(aliases))}});
    if (!done) return done.error();
    ctx.setBody(eventId, text);
    subject = eventId;
  }
  ctx.log("created", subject, "Created " + inLog(title));
  // The route uses the unique note slug in both branches.
  return toastOut("Created " + inToast(title), "#/notes/" + slug);
}

Out notesTitleSet(OpContext& ctx, const Value& args) {
  const Record* note = ctx.get(args["id"].asString());
  if (!note || !records::hasFacet(*note, "body")) return codeError(ErrorCode::notFound, "Note not found");
  // base must be the title the client last read. Any other value, or a missing base, is a
  // conflict.
  if (!args["base"].isString() || pageTitle(*note) != args["base"].asString())
    return codeError(ErrorCode::conflict, "This title changed in another window. Your draft is still here.");
  // Delegates with only id and title. addAlias therefore takes its default, and the old title is
  // kept as an alias.
  return pageRename(ctx, Value::object({{"id", (*note)["id"]}, {"title", args["title"]}}));
}

// The document page's title field: a note renamed against the title it was
// read with. Unlike page.rename it leaves uniqueness, aliases and the text's
// leading heading alone; the field is a plain rename of the item.
Out productRecordTitle(OpContext& ctx, const Value& args) {
  const Record* note = ctx.get(args["id"].asString());
  if (!note || !records::hasFacet(*note, "body"))
    return codeError(ErrorCode::notFound, "Record not found");
  const std::string old = pageTitle(*note);
  if (!args["base"].isString() || old != args["base"].asString())
    return codeError(ErrorCode::conflict,
                     "This title changed in another window. Your draft is still here.");
  const Value& given = args["title"];
  // The length limit is measured in UTF-16 units on the trimmed text before collapsing. Example: "
  // A  B " is kept as "A  B" (4 units) and stored as "A B".
  const std::string kept(given.isString() ? unicode::trim(given.asString()) : std::string_view());
  std::string title = collapseSpace(kept);
  if (!given.isString() || title.empty() || unicode::utf16Length(kept) > 200)
    return codeError(ErrorCode::invalid, "Add a title of up to 200 characters",
                     std::string("title"));
  // Unlike pageRename, an externally sourced event is refused even when it already has a body
  // title.
  if (records::hasFacet(*note, "time") && (*note)["time"]["source"].isString() &&
      (*note)["time"]["source"].asString() != "orvo")
    return codeError(ErrorCode::forbidden, "Events are read-only. Edit them in Google Calendar.",
                     std::string("title"));
  if (title == old) return nothing();
  const std::string id = (*note)["id"].asString();
  Fields fields;
  // The title goes wherever it already lives: body.title when set, else the top-level title.
  if (!(*note)["body"]["title"].asString().empty())
    fields.emplace_back("body", json::withMember((*note)["body"], "title", Value(title)));
  else
    fields.emplace_back("title", Value(title));
  auto renamed = ctx.patch(id, fields);
  if (!renamed) return renamed.error();
  ctx.log("renamed", id, "Renamed " + inLog(old) + " to " + inLog(title));
  return nothing();
}

// The distinct identifiers of a selection of 1 to 1000, or nullopt.
std::optional<std::vector<std::string>> selection(const Value& ids) {
  // The 1 to 1000 bound is checked on the raw array, duplicates included. Any non-string entry
  // rejects the whole selection.
  if (!ids.isArray() || ids.size() == 0 || ids.size() > 1000) return std::nullopt;
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const Value& id : ids.items()) {
    if (!id.isString()) return std::nullopt;
    // Duplicates are dropped in first-seen order, so ["a","b","a"] gives ["a","b"].
    if (seen.insert(id.asString()).second) out.push_back(id.asString());
  }
  return out;
}

Out notesBulk(OpContext& ctx, const Value& args) {
  const std::string& action = args["action"].asString();
  auto ids = selection(args["ids"]);
  bool known = action == "archive" || action == "restore" || action == "move" || action == "delete";
  if (!ids || !known) return OpError::invalid("Select between 1 and 1000 notes");
  // Every id is checked before any op runs. The actions then run one by one as nested ops, and the
  // first error returns while earlier ones stay applied.
  for (const std::string& id : *ids) {
    const Record* r = ctx.get(id);
    if (!r || !records::isPageLike(*r)) return OpError::invalid("Only notes can be selected");
  }
  for (const std::string& id : *ids) {
    std::optional<OpError> e;
    if (action == "move")
      e = engine::runNested(ctx, "page.move", Value::object({{"ids", Value::array({id})}, {"folder", args["folder"]}}));
    else if (action == "restore") e = engine::runNested(ctx, "page.restore", Value::object({{"id", id}}));
    else if (action == "delete") e = engine::runNested(ctx, "delete", Value::object({{"id", id}}));
    else e = engine::runNested(ctx, "page.archive", Value::object({{"id", id}}));
    if (e) return *e;
  }
  // Only delete reports a count, and that count is the number of distinct ids.
  if (action != "delete") return nothing();
  std::size_t n = ids->size();
  return toastOut("Deleted " + std::to_string(n) + (n == 1 ? " note" : " notes"));
}

Out notesSidebarBulk(OpContext& ctx, const Value& args) {
  const std::string& action = args["action"].asString();
  auto ids = selection(args["ids"]);
  bool known = action == "archive" || action == "move" || action == "delete";
  if (!ids || !known) return OpError::invalid("Select between 1 and 1000 entries");
  std::unordered_set<std::string> folders;
  // Folders are allowed only from the notes tree and never for archive. Every other id must be a
  // page-like record.
  for (const std::string& id : *ids) {
    const Record* r = ctx.get(id);
    if (r && (*r)["type"].asString() == "folder") {
      if ((*r)["tree"].asString() != "notes") return OpError::invalid("Only Notes folders can be selected");
      if (action == "archive") return OpError::invalid("Select notes without folders to archive");
      folders.insert(id);
    } else if (!r || !records::isPageLike(*r)) {
      return OpError::invalid("Only notes and folders can be selected");
    }
  }
  std::size_t n = ids->size();
  if (action == "move") {
    json::Array top;
    // An entry is left out when any folder on its container's path is itself selected, since it
    // travels with that folder. Example: selecting folder F and a note inside F sends only F.
    for (const std::string& id : *ids) {
      const Record* r = ctx.get(id);
      // A folder's container is its parent. A page's container is its placement folder.
      std::string container =
          (*r)["type"].asString() == "folder" ? (*r)["parent"].asString() : placementOf(*r)->folder;
      bool inside = false;
      for (const Record& step : records::folderPath(*ctx.state(), container))
        inside = inside || folders.count(step["id"].asString());
      if (!inside) top.push_back(id);
    }
    if (auto e = engine::runNested(ctx, "page.move", Value::object({{"ids", Value(std::move(top))}, {"folder", args["folder"]}})))
      return *e;
    // The toast counts every selected entry, including those moved along with their folders.
    return toastOut("Moved " + std::to_string(n) + " selected items");
  }
  for (const std::string& id : *ids) {
    // Ids are fetched again because an earlier folder.delete or delete in this loop may already
    // have removed them. Missing ones are skipped.
    const Record* r = ctx.get(id);
    if (!r) continue;
    std::string op = action == "archive" ? "page.archive" : folders.count(id) ? "folder.delete" : "delete";
    if (auto e = engine::runNested(ctx, op, Value::object({{"id", id}}))) return *e;
  }
  return toastOut((action == "archive" ? "Archived " : "Deleted ") + std::to_string(n) + " selected items");
}

Out notesPropertySet(OpContext& ctx, const Value& args) {
  const std::string& id = args["id"].asString();
  const Record* note = ctx.get(id);
  if (!note || !records::hasFacet(*note, "body")) return codeError(ErrorCode::notFound, "Note not found");
  const std::string& key = args["key"].asString();
  // Properties are a list in body.properties, keyed by each entry's id.
  json::Array list = (*note)["body"]["properties"].items();
  auto it = std::find_if(list.begin(), list.end(), [&](const Value& p) { return p["id"].asString() == key; });
  Value current = it == list.end() ? Value() : *it;
  // base must match the current property, compared in written JSON form. Adding a new key
  // therefore needs a null base.
  if (json::write(current) != json::write(args["base"]))
    return codeError(ErrorCode::conflict, "This property changed in another window. Your draft is still here.");
  const Value* property = args.find("property");
  // A null or absent property removes the entry. A given property must carry the same id as key.
  if (property && property->isNull()) property = nullptr;
  if (property && (*property)["id"].asString() != key) return OpError::invalid("Invalid property");
  std::string text;
  if (property) {
    if (it != list.end()) *it = *property;
    else list.push_back(*property);
    text = "Updated property " + (*property)["name"].asString();
  } else {
    if (it != list.end()) list.erase(it);
    text = "Removed note property";
  }
  Value properties(std::move(list));
  // The whole updated list is validated before the patch. A removal of a missing key still patches
  // and logs.
  if (auto problem = records::propertiesProblem(properties)) return OpError::invalid(*problem);
  auto next = ctx.patch(id, {{"body", json::withMember((*note)["body"], "properties", properties)}});
  if (!next) return next.error();
  ctx.log("updated", id, text);
  return nothing();
}

// Replaces the notebook entry with the same `id` in `list`, or appends it.
Out notebookPut(OpContext& ctx, const char* list, const Value& entry, const char* invalid) {
  // A non-object notebook is treated as empty. An entry replaces the first one with the same id in
  // place, keeping its position; otherwise it is appended.
  if (!entry.isObject() || !entry["id"].isString()) return OpError::invalid(invalid);
  Value notebook = ctx.notebook().isObject() ? ctx.notebook() : Value(json::Members{});
  json::Array items = notebook[list].items();
  auto it = std::find_if(items.begin(), items.end(),
                         [&](const Value& e) { return e["id"].asString() == entry["id"].asString(); });
  if (it != items.end()) *it = entry;
  else items.push_back(entry);
  ctx.setNotebook(json::withMember(notebook, list, Value(std::move(items))));
  return nothing();
}

Out notebookRemove(OpContext& ctx, const char* list, const Value& id) {
  // Every entry with a matching id is dropped. A non-string id matches nothing, and the notebook
  // is rewritten only when something was removed.
  if (!ctx.notebook().isObject()) return nothing();
  json::Array items;
  bool removed = false;
  for (const Value& e : ctx.notebook()[list].items()) {
    if (id.isString() && e["id"].asString() == id.asString()) removed = true;
    else items.push_back(e);
  }
  if (removed) ctx.setNotebook(json::withMember(ctx.notebook(), list, Value(std::move(items))));
  return nothing();
}

}  // namespace
}  // namespace folian::documents

namespace folian::engine {

// Registers the ops under the names used for dispatch, including the page.move, page.restore,
// page.archive and delete names that the bulk ops run as nested calls.
void addNotesOps(ExecTable& execs) {
  using namespace documents;
  execs["notes.property.set"] = notesPropertySet;
  execs["notes.title.set"] = notesTitleSet;
  execs["product.record.title"] = productRecordTitle;
  execs["notes.bulk"] = notesBulk;
  execs["notes.sidebar.bulk"] = notesSidebarBulk;
  execs["page.create"] = pageCreate;
  execs["page.rename"] = pageRename;
  execs["page.archive"] = pageArchive;
  execs["page.restore"] = pageRestore;
  execs["page.move"] = pageMove;
  execs["delete"] = deleteRecord;
  execs["body.set"] = bodySet;
  execs["body.file"] = bodyFile;
  execs["note.daily"] = noteDaily;
  execs["note.meeting"] = noteMeeting;
  // The four quarn ops share the notebook helpers and differ only in the list name and the
  // argument key.
  execs["quarn.template.put"] = [](OpContext& ctx, const json::Value& a) {
    return notebookPut(ctx, "templates", a["template"], "Invalid template");
  };
  execs["quarn.template.remove"] = [](OpContext& ctx, const json::Value& a) {
    return notebookRemove(ctx, "templates", a["id"]);
  };
  execs["quarn.view.put"] = [](OpContext& ctx, const json::Value& a) {
    return notebookPut(ctx, "views", a["view"], "Invalid saved view");
  };
  execs["quarn.view.remove"] = [](OpContext& ctx, const json::Value& a) {
    return notebookRemove(ctx, "views", a["id"]);
  };
}

}  // namespace folian::engine
