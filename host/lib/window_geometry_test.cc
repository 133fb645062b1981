/*
 * Checks that written geometry reads back unchanged and that malformed texts are refused. A table
 * of cases then runs placeOnScreens with a 340×520 minimum over one 1280×800 area, over two areas
 * side by side, or over none.
 */
#include "lib/window_geometry.h"

#include <gtest/gtest.h>

namespace folian::host {
namespace {

// Rect has no equality of its own; this compares all four fields for the assertions below.
bool operator==(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(WindowGeometry, WrittenTextReadsBack) {
  // A negative x shows that positions left of the origin survive the round trip.
  WindowGeometry kept{{-20, 40, 900, 600}, true};
  auto read = readWindowGeometry(writeWindowGeometry(kept));
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->frame == kept.frame);
  EXPECT_TRUE(read->maximized);
}

TEST(WindowGeometry, RefusesTextsThatAreNoGeometry) {
  // Each text fails on one rule: empty, an array, not JSON, no height, zero width, negative
  // height, a fraction, a string, a number beyond the whole-number range.
  for (const char* text : {
           "",
           "[]",
           "not json",
           R"({"x":0,"y":0,"width":800})",
           R"({"x":0,"y":0,"width":0,"height":600})",
           R"({"x":0,"y":0,"width":800,"height":-1})",
           R"({"x":0.5,"y":0,"width":800,"height":600})",
           R"({"x":"0","y":0,"width":800,"height":600})",
           R"({"x":1e12,"y":0,"width":800,"height":600})",
       }) {
    EXPECT_FALSE(readWindowGeometry(text).has_value()) << text;
  }
  // Without a "maximized" key the geometry still reads, as not maximised.
  auto plain = readWindowGeometry(R"({"x":1,"y":2,"width":800,"height":600})");
  ASSERT_TRUE(plain.has_value());
  EXPECT_FALSE(plain->maximized);
}

// One placement case; name becomes the test's name, and a placed of nullopt means no placement is
// expected.
struct PlaceCase {
  const char* name;
  Rect kept;
  std::vector<Rect> areas;
  std::optional<Rect> placed;
};

class PlaceOnScreens : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceOnScreens, KeepsTheFrameVisible) {
  const PlaceCase& c = GetParam();
  auto placed = placeOnScreens(c.kept, c.areas, 340, 520);
  // Presence is compared first, so the rectangle is compared only when both sides have one.
  ASSERT_EQ(placed.has_value(), c.placed.has_value());
  if (placed) {
    EXPECT_TRUE(*placed == *c.placed)
        << placed->x << "," << placed->y << " " << placed->width << "x" << placed->height;
  }
}

const Rect kLaptop{0, 0, 1280, 800};
// Sits directly right of kLaptop, sharing its top edge, so a frame can straddle the two.
const Rect kRight{1280, 0, 1920, 1080};

// Traced for keeps_to_the_screen_it_is_mostly_on: {1200,100,800,600} overlaps kLaptop by 80·600 =
// 48000 and kRight by 720·600 = 432000. kRight wins and x clamps up to 1280. In
// larger_than_the_screen_shrinks, 3000×2000 clamps to 1280×800 at 0,0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceOnScreens,
    testing::Values(
        PlaceCase{"inside_stays", {100, 80, 900, 600}, {kLaptop}, Rect{100, 80, 900, 600}},
        PlaceCase{"hanging_off_the_right_moves_in",
                  {800, 300, 900, 600},
                  {kLaptop},
                  Rect{380, 200, 900, 600}},
        PlaceCase{
            "above_the_top_moves_down", {100, -50, 900, 600}, {kLaptop}, Rect{100, 0, 900, 600}},
        PlaceCase{
            "larger_than_the_screen_shrinks", {0, 0, 3000, 2000}, {kLaptop}, Rect{0, 0, 1280, 800}},
        PlaceCase{"smaller_than_the_minimum_grows",
                  {10, 10, 100, 100},
                  {kLaptop},
                  Rect{10, 10, 340, 520}},
        PlaceCase{"on_a_screen_now_gone_centres_on_the_first",
                  {3500, 100, 800, 600},
                  {kLaptop},
                  Rect{240, 100, 800, 600}},
        PlaceCase{"keeps_to_the_screen_it_is_mostly_on",
                  {1200, 100, 800, 600},
                  {kLaptop, kRight},
                  Rect{1280, 100, 800, 600}},
        PlaceCase{"no_screens", {0, 0, 800, 600}, {}, std::nullopt}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace folian::host
