/*
 * Checks window_action against kWindowActionNames. Every name must parse to the action at its own
 * index. The resize actions must map onto their edges and the other actions onto none. Each
 * refused input must yield an error that quotes every name, and the state reply must be the exact
 * JSON text.
 */
#include "window/window_action.h"

#include <gtest/gtest.h>

#include <string>

namespace folian::host {
namespace {

json::Value argsWith(json::Value action) { return json::Value::object({{"action", action}}); }

TEST(WindowAction, EveryNameParsesToItsAction) {
  for (std::size_t i = 0; i < kWindowActionNames.size(); ++i) {
    ParsedWindowAction parsed = parseWindowAction(argsWith(kWindowActionNames[i]));
    ASSERT_TRUE(parsed.action.has_value()) << kWindowActionNames[i];
    // Fails as soon as the enum and the name list fall out of step.
    EXPECT_EQ(static_cast<std::size_t>(*parsed.action), i);
    EXPECT_TRUE(parsed.error.empty());
  }
}

TEST(WindowAction, ResizeActionsMapToTheirEdges) {
  struct Case {
    const char* name;
    WindowEdge edge;
  } cases[] = {
      {"resize-north", WindowEdge::north},
      {"resize-south", WindowEdge::south},
      {"resize-east", WindowEdge::east},
      {"resize-west", WindowEdge::west},
      {"resize-north-east", WindowEdge::northEast},
      {"resize-north-west", WindowEdge::northWest},
      {"resize-south-east", WindowEdge::southEast},
      {"resize-south-west", WindowEdge::southWest},
  };
  for (const Case& c : cases) {
    std::optional<WindowEdge> edge = resizeEdgeOf(*windowActionFromName(c.name));
    ASSERT_TRUE(edge.has_value()) << c.name;
    EXPECT_EQ(*edge, c.edge) << c.name;
  }
  // These five actions come before resizeNorth, so their offset is negative and resizeEdgeOf gives
  // no edge.
  for (const char* name : {"state", "minimize", "toggle-maximize", "close", "drag"}) {
    EXPECT_FALSE(resizeEdgeOf(*windowActionFromName(name)).has_value()) << name;
  }
}

TEST(WindowAction, RefusalsNameEveryExpectedValue) {
  // Covers each refusal path. An empty object and the bare string (not an object) give "missing".
  // A null and a number give "not a string". Wrong case, an underscore, an empty name and a
  // trailing space give "unknown".
  const json::Value cases[] = {
      json::Value::object({}),   argsWith(nullptr),           argsWith(3),
      argsWith("Maximize"),      argsWith("toggle_maximize"), argsWith(""),
      argsWith("resize-north "), json::Value("state"),
  };
  for (const json::Value& args : cases) {
    ParsedWindowAction parsed = parseWindowAction(args);
    EXPECT_FALSE(parsed.action.has_value()) << json::write(args);
    for (std::string_view name : kWindowActionNames) {
      EXPECT_NE(parsed.error.find("\"" + std::string(name) + "\""), std::string::npos)
          << parsed.error;
    }
  }
  // Pins the whole text once, including the ", " separators and the " or " before the last name.
  EXPECT_EQ(parseWindowAction(json::Value::object({})).error,
            "action missing; expected \"state\", \"minimize\", \"toggle-maximize\", \"close\", "
            "\"drag\", \"resize-north\", \"resize-south\", \"resize-east\", \"resize-west\", "
            "\"resize-north-east\", \"resize-north-west\", \"resize-south-east\" or "
            "\"resize-south-west\"");
}

TEST(WindowAction, StateReplyIsTheMaximizedFlag) {
  EXPECT_EQ(windowStateReply(true), R"({"maximized":true})");
  EXPECT_EQ(windowStateReply(false), R"({"maximized":false})");
}

}  // namespace
}  // namespace folian::host
