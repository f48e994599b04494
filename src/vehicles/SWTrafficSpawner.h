#pragma once
// SWTrafficSpawner: fills every traffic path with cars when it is created.
// For each path, numberOfCars times: a random template, a start waypoint
// (randdd while it lies on the path, stepping by 3; otherwise a fresh random
// 0..29 that randdd takes over, carried from path to path), a copy under the
// spawner with a waypoint mover: start on creation, closed loop, looping,
// speed 4..6 (whole numbers).
#include <cstdint>
#include <vector>

#include "packages/spline_mover/spline_mover.h"
#include "platform/engine.h"

namespace cm {

class SWTrafficSpawner : public Component {
  CM_COMPONENT(SWTrafficSpawner, Component)
 public:
  std::vector<Ref<GameObject>> trafficVehicles;  // car templates
  std::vector<Ref<WaypointPath>> trafficPaths;
  int32_t numberOfCars = 10;  // per path
  int32_t randStartPoint = 0;
  int32_t randdd = 0;

  void Awake() override;

  static void Reflect(Reflector<SWTrafficSpawner>& r) {
    r.CM_FIELD(trafficVehicles)
        .CM_FIELD(trafficPaths)
        .CM_FIELD(numberOfCars)
        .CM_FIELD(randStartPoint)
        .CM_FIELD(randdd);
  }
};

}  // namespace cm
