/*
 * Turns the main window's kept frame and maximised flag into a small JSON object and back, and
 * fits a kept frame onto the screens there are now. Reading refuses any text whose four numbers
 * are missing, not whole, too large in size, or that gives a non-positive size. Placing picks the
 * work area the frame overlaps most. It clamps the size between the minimum and that area, then
 * either keeps the position clamped inside the area or centres the frame when nothing overlaps.
 */
#include "lib/window_geometry.h"

#include <algorithm>
#include <cmath>

#include "folian/json.h"

namespace folian::host {
namespace {

// Yields a value only for a finite, integral JSON number within ±10,000,000, so the cast to int
// cannot overflow; 0.5, "0" and 1e12 all give nothing.
std::optional<int> wholeNumber(const json::Value& object, std::string_view key) {
  const json::Value* value = object.find(key);
  if (value == nullptr || !value->isNumber()) return std::nullopt;
  double number = value->asNumber();
  if (!std::isfinite(number) || std::floor(number) != number || std::abs(number) > 1e7) {
    return std::nullopt;
  }
  return static_cast<int>(number);
}

// Area of the intersection, with the product taken in long; rectangles that only touch or lie
// apart give 0. Example: {800,300,900,600} with {0,0,1280,800} gives (1280-800)·(800-300) =
// 240000.
long overlap(const Rect& a, const Rect& b) {
  long width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  long height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return width > 0 && height > 0 ? width * height : 0;
}

}  // namespace

std::string writeWindowGeometry(const WindowGeometry& geometry) {
  return json::write(json::Value::object({
      {"x", geometry.frame.x},
      {"y", geometry.frame.y},
      {"width", geometry.frame.width},
      {"height", geometry.frame.height},
      {"maximized", geometry.maximized},
  }));
}

std::optional<WindowGeometry> readWindowGeometry(std::string_view text) {
  Result<json::Value> parsed = json::parse(text);
  if (!parsed.ok() || !parsed->isObject()) return std::nullopt;
  auto x = wholeNumber(*parsed, "x");
  auto y = wholeNumber(*parsed, "y");
  auto width = wholeNumber(*parsed, "width");
  auto height = wholeNumber(*parsed, "height");
  // Negative x and y are kept, since work areas left of or above the origin have them; only the
  // size must be positive.
  if (!x || !y || !width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  const json::Value* maximized = parsed->find("maximized");
  // A missing "maximized" key reads as not maximised.
  return WindowGeometry{{*x, *y, *width, *height}, maximized != nullptr && maximized->asBool()};
}

std::optional<Rect> placeOnScreens(const Rect& kept, const std::vector<Rect>& workAreas,
                                   int minimumWidth, int minimumHeight) {
  if (workAreas.empty()) return std::nullopt;
  // Starts from the first area with overlap 0 and replaces it only on a strictly larger overlap,
  // so a frame that overlaps nothing lands on the first area and ties keep the earlier area.
  const Rect* best = &workAreas.front();
  long bestOverlap = 0;
  for (const Rect& area : workAreas) {
    long shared = overlap(kept, area);
    if (shared > bestOverlap) {
      best = &area;
      bestOverlap = shared;
    }
  }
  const Rect& area = *best;
  Rect placed = kept;
  // The lower bound is the smaller of minimum and area, which keeps clamp's low ≤ high when a work
  // area is narrower than the minimum. Example: width 100, minimum 340, area 1280 gives 340.
  placed.width = std::clamp(kept.width, std::min(minimumWidth, area.width), area.width);
  placed.height = std::clamp(kept.height, std::min(minimumHeight, area.height), area.height);
  if (bestOverlap == 0) {
    // Example: {3500,100,800,600} on a 1280×800 area gives x = (1280-800)/2 = 240 and y =
    // (800-600)/2 = 100.
    placed.x = area.x + (area.width - placed.width) / 2;
    placed.y = area.y + (area.height - placed.height) / 2;
    return placed;
  }
  // The upper bound never falls below area.x because placed.width ≤ area.width. Example: x 800,
  // width 900 on a 1280-wide area clamps to 1280-900 = 380.
  placed.x = std::clamp(kept.x, area.x, area.x + area.width - placed.width);
  placed.y = std::clamp(kept.y, area.y, area.y + area.height - placed.height);
  return placed;
}

}  // namespace folian::host
