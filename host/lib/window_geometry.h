#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The main window's size, position and maximised state, kept between starts.
namespace folian::host {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct WindowGeometry {
  // The window's frame while not maximised (its last "normal" place).
  Rect frame;
  bool maximized = false;
};

// The file the geometry is kept in, inside the host's data folder.
inline constexpr std::string_view kWindowGeometryFile = "window-geometry.json";

// {"x":…,"y":…,"width":…,"height":…,"maximized":…}
std::string writeWindowGeometry(const WindowGeometry& geometry);

// The geometry from its file's text; nothing when the text is not such an object, a number is
// missing or not a whole number, or the size is not positive.
std::optional<WindowGeometry> readWindowGeometry(std::string_view text);

// Where a kept frame goes on the screens there are now (their work areas): its size is kept
// within `minimum` and the largest work area; the frame is moved onto the work area it overlaps
// most, entirely inside it. A frame that overlaps no work area goes to the first one, centred.
// Nothing when there is no work area.
std::optional<Rect> placeOnScreens(const Rect& kept, const std::vector<Rect>& workAreas,
                                   int minimumWidth, int minimumHeight);

}  // namespace folian::host
