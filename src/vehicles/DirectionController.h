#pragma once
// DirectionController: on the player's bike on race routes. Each checkpoint
// volume entered runs the wrong-way test against that checkpoint's waypoint
// and counts progress; the finish line counts a lap once more than half the
// route has been ridden forward.
//
//   wrong-way test at checkpoint i (index wraps around the route):
//     d = bike forward . waypoint i forward
//     d < -0.8 and not showing -> show wrong_direction
//     d >  0   and showing     -> hide it
//   a pass (not crashed): wrong way or riding backward -> both counters - 1;
//     otherwise lap_counter + 1, position_counter = i + lap * (n - 1) + 1
//   "Finish" with lap_counter > n / 2: finish_check, lap + 1, progress + 1
#include <cstdint>
#include <vector>

#include "packages/motorbike/motorbike.h"
#include "platform/engine.h"

namespace cm {

class DirectionController : public Component {
  CM_COMPONENT(DirectionController, Component)
 public:
  Ref<GameObject> waypoint_container;
  std::vector<Ref<GameObject>> waypoints;
  Ref<GameObject> wrong_direction;
  bool wrong_direction_check = false;
  int32_t currWaypointIndex = 0;
  int32_t lap_counter = 0;
  int32_t position_counter = 0;
  int32_t actual_position = 0;
  int32_t lap = 0;
  bool finish_check = false;
  Ref<BikeControl> bike_control;

  void Awake() override;
  void OnTriggerEnter(Collider* other) override;

  void getWayPoints();
  void directionDetector();

  static void Reflect(Reflector<DirectionController>& r) {
    r.CM_FIELD(waypoint_container)
        .CM_FIELD(waypoints)
        .CM_FIELD(wrong_direction)
        .CM_FIELD(wrong_direction_check)
        .CM_FIELD(currWaypointIndex)
        .CM_FIELD(lap_counter)
        .CM_FIELD(position_counter)
        .CM_FIELD(actual_position)
        .CM_FIELD(lap)
        .CM_FIELD(finish_check)
        .CM_FIELD(bike_control)
        .CM_METHOD(getWayPoints)
        .CM_METHOD(directionDetector);
  }
};

}  // namespace cm
