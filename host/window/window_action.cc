/*
 * Maps the action names pages send to WindowAction values by their index in kWindowActionNames,
 * and builds the parse error and the state reply texts.
 */
#include "window/window_action.h"

namespace folian::host {

std::optional<WindowAction> windowActionFromName(std::string_view name) {
  for (std::size_t i = 0; i < kWindowActionNames.size(); ++i) {
    if (kWindowActionNames[i] == name) return static_cast<WindowAction>(i);
  }
  return std::nullopt;
}

std::optional<WindowEdge> resizeEdgeOf(WindowAction action) {
  // Relies on the resize actions following WindowEdge's order: resizeEast (7) minus resizeNorth
  // (5) gives 2, which is WindowEdge::east.
  int offset = static_cast<int>(action) - static_cast<int>(WindowAction::resizeNorth);
  if (offset < 0) return std::nullopt;
  return static_cast<WindowEdge>(offset);
}

ParsedWindowAction parseWindowAction(const json::Value& args) {
  // A non-object `args` counts as a missing action.
  const json::Value* value = args.isObject() ? args.find("action") : nullptr;
  if (value != nullptr && value->isString()) {
    if (std::optional<WindowAction> action = windowActionFromName(value->asString())) {
      return {action, {}};
    }
  }
  std::string expected;
  for (std::size_t i = 0; i < kWindowActionNames.size(); ++i) {
    // Only the last name takes " or ": for three names this gives "a", "b" or "c".
    if (i > 0) expected += i + 1 == kWindowActionNames.size() ? " or " : ", ";
    expected += "\"" + std::string(kWindowActionNames[i]) + "\"";
  }
  std::string problem = value == nullptr     ? "missing"
                        : !value->isString() ? "not a string"
                                             : "unknown: \"" + value->asString() + "\"";
  return {std::nullopt, "action " + problem + "; expected " + expected};
}

std::string windowStateReply(bool maximized) {
  return maximized ? R"({"maximized":true})" : R"({"maximized":false})";
}

}  // namespace folian::host
