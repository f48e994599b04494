// The on-foot mouse look and on-screen stick: window pixels into the axes
// the on-foot input reads.
#include <gtest/gtest.h>

#include <cmath>

#include "viewer_onfoot.h"

namespace cm::viewer {
namespace {

TEST(OnFootControls, MouseMovementTurnsRightAndUpPositive) {
  struct Case {
    Vector2 delta;  // window pixels, y down
    Vector2 look;
  };
  const float k = kLookUnitsPerPixel;
  for (const Case& c :
       {Case{{0, 0}, {0, 0}}, Case{{10, 0}, {10 * k, 0}}, Case{{-4, 0}, {-4 * k, 0}},
        Case{{0, -20}, {0, 20 * k}}, Case{{0, 30}, {0, -30 * k}}, Case{{3, -7}, {3 * k, 7 * k}}}) {
    Vector2 look = MouseLook(c.delta);
    EXPECT_FLOAT_EQ(look.x, c.look.x) << c.delta.x << "," << c.delta.y;
    EXPECT_FLOAT_EQ(look.y, c.look.y) << c.delta.x << "," << c.delta.y;
  }
}

TEST(OnFootControls, StickDragWalksByDistanceFromItsMiddle) {
  const Rect stick{100, 400, 200, 500};  // window pixels: centre (150, 450), radius 50
  struct Case {
    const char* what;
    Vector2 point;
    Vector2 move;
  };
  const float d = 1 / std::sqrt(2.0f);
  for (const Case& c : {
           Case{"middle: standing", {150, 450}, {0, 0}},
           Case{"top edge: full forward", {150, 400}, {0, 1}},
           Case{"bottom edge: full back", {150, 500}, {0, -1}},
           Case{"halfway right", {175, 450}, {0.5f, 0}},
           Case{"left edge", {100, 450}, {-1, 0}},
           Case{"dragged far above: still full forward", {150, 100}, {0, 1}},
           Case{"corner: diagonal, no faster than straight", {200, 400}, {d, d}},
           Case{"far down-left: clamped to the rim", {0, 600}, {-d, -d}},
       }) {
    Vector2 move = StickMove(stick, c.point);
    EXPECT_NEAR(move.x, c.move.x, 1e-5f) << c.what;
    EXPECT_NEAR(move.y, c.move.y, 1e-5f) << c.what;
  }
  Vector2 none = StickMove(Rect{10, 10, 10, 10}, {12, 8});  // a stick of no size moves nothing
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
}

}  // namespace
}  // namespace cm::viewer
