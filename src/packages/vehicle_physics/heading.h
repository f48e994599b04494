#pragma once
// A vehicle's heading on the ground: its forward direction with the height
// taken out, so pitching over a bump or a wheelie does not change where it
// is going. Straight up or down (no ground heading) reads as world forward.
#include "platform/gameobject.h"

namespace cm {

inline Vector3 FlatForward(const Transform& t) {
  Vector3 f = t.forward();
  f.y = 0;
  f = f.normalized();
  return f == Vector3::zero() ? Vector3::forward() : f;
}

}  // namespace cm
