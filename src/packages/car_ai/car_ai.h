#pragma once
// The car-AI driver: drives the VehicleController on its object along the
// children of a waypoint container at a target speed, slowing for corners
// and braking for obstacles ahead.
//
//   each frame, while driving:
//     target = child currentWaypoint of waypointContainer
//     steer  = clamp(angle to target / maxSteerAngle of the car, -1, 1)
//     speed  = targetSpeed, lowered toward cornerSpeed as the turn still
//              to make at the target (its angle) grows toward 90 degrees,
//              0 while a solid collider lies within obstacleDistance ahead
//     within reachRadius of the target: currentWaypoint + 1 (0 after the
//     last child)
// The game hands a car over to another stretch of its route by setting
// currentWaypoint and calling Retarget().
#include <cstdint>

#include "packages/vehicle_physics/vehicle_physics.h"
#include "platform/engine.h"

namespace cm {

class CarAIDriver : public Component {
  CM_COMPONENT(CarAIDriver, Component)
 public:
  // --- settings
  Ref<Transform> waypointContainer;  // its children, in order, are the route
  float targetSpeed = 12;            // m/s on the straight
  float cornerSpeed = 5;             // m/s through a right-angle turn
  float obstacleDistance = 8;        // m ahead checked for solid colliders
  float reachRadius = 4;             // m: a waypoint this close counts as reached
  bool startDriving = true;          // drive from the first frame

  // --- run-time state
  int32_t currentWaypoint = 0;
  bool driving = false;
  bool obstacleAhead = false;
  Ref<Transform> target;

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void Update() override;

  // Aims at child currentWaypoint of the container (the first child when
  // the index is past the end) and drives.
  void Retarget();
  void Stop();

  static void Reflect(Reflector<CarAIDriver>& r) {
    r.CM_FIELD(waypointContainer)
        .CM_FIELD(targetSpeed, "m/s")
        .CM_FIELD(cornerSpeed, "m/s")
        .CM_FIELD(obstacleDistance, "m")
        .CM_FIELD(reachRadius, "m")
        .CM_FIELD(startDriving)
        .CM_FIELD(currentWaypoint)
        .property("driving", [](const CarAIDriver& d) { return d.driving; })
        .property("obstacleAhead", [](const CarAIDriver& d) { return d.obstacleAhead; })
        .property("target", [](const CarAIDriver& d) { return d.target; })
        .CM_METHOD(Retarget)
        .CM_METHOD(Stop);
  }

 private:
  Ref<VehicleController> car_;
};

void RegisterCarAITypes();

}  // namespace cm
