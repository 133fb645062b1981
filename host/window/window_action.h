#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "folian/json.h"

// What a page may ask of its own frameless window.
namespace folian::host {

enum class WindowAction {
  state,
  minimize,
  toggleMaximize,
  close,
  drag,
  resizeNorth,
  resizeSouth,
  resizeEast,
  resizeWest,
  resizeNorthEast,
  resizeNorthWest,
  resizeSouthEast,
  resizeSouthWest,
};

enum class WindowEdge { north, south, east, west, northEast, northWest, southEast, southWest };

// The action names in their fixed order, as pages send them.
inline constexpr std::array<std::string_view, 13> kWindowActionNames{
    "state",
    "minimize",
    "toggle-maximize",
    "close",
    "drag",
    "resize-north",
    "resize-south",
    "resize-east",
    "resize-west",
    "resize-north-east",
    "resize-north-west",
    "resize-south-east",
    "resize-south-west",
};

std::optional<WindowAction> windowActionFromName(std::string_view name);

// The edge a resize action starts from; nothing for the other actions.
std::optional<WindowEdge> resizeEdgeOf(WindowAction action);

struct ParsedWindowAction {
  std::optional<WindowAction> action;
  std::string error;  // set when `action` is not
};

// Reads the `action` argument of a window command. A missing, non-string or unknown value
// gives an error that names every expected value.
ParsedWindowAction parseWindowAction(const json::Value& args);

// The window state reply: {"maximized":true|false}.
std::string windowStateReply(bool maximized);

}  // namespace folian::host
