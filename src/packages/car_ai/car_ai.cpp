/*
 * Steers and paces a car around a looping list of waypoints. Retarget() picks the goal and starts
 * driving, FixedUpdate() refreshes the obstacle flag at the physics rate, and Update() turns goal
 * and flag into steering, throttle and brake on the VehicleController found in Awake().
 */
#include "packages/car_ai/car_ai.h"

#include <cmath>

#include "platform/log.h"

namespace cm {

void CarAIDriver::Awake() {
  car_ = GetComponent<VehicleController>();
  if (!car_)
    log::Errorf("CarAIDriver '{}': no VehicleController on the car; it cannot drive",
                gameObject()->Path());
}

void CarAIDriver::Start() {
  if (startDriving) Retarget();
}

void CarAIDriver::Retarget() {
  Transform* route = waypointContainer.get();
  if (!route || route->childCount() == 0) {
    log::Errorf("CarAIDriver '{}': no waypoints to drive to", gameObject()->Path());
    driving = false;
    return;
  }
  // An index out of range restarts the route: with 4 children, 4 or -1 becomes 0.
  if (currentWaypoint < 0 || currentWaypoint >= route->childCount()) currentWaypoint = 0;
  target = route->GetChild(currentWaypoint);
  driving = true;
}

// The brake stays on because Update() writes no inputs while driving is false.
void CarAIDriver::Stop() {
  driving = false;
  if (VehicleController* car = car_.get()) {
    car->throttleInput = 0;
    car->brakeInput = 1;
  }
}

void CarAIDriver::FixedUpdate() {
  // A look ahead along the heading for anything solid that is not the car.
  obstacleAhead = false;
  // The flag is already cleared here, so stopping cannot leave an old obstacle behind.
  if (!driving || obstacleDistance <= 0) return;
  Transform& t = *transform();
  // The ray starts 2.5 ahead of the car's origin, so the default distance of 8 reaches 10.5 from
  // it.
  Vector3 origin = t.position() + Vector3::up() * 0.8f + t.forward() * 2.5f;
  RaycastHit hit;
  if (Physics::Raycast(origin, t.forward(), hit, obstacleDistance, Physics::DefaultRaycastLayers,
                       QueryTriggerInteraction::Ignore))
    obstacleAhead = hit.transform != &t;
}

void CarAIDriver::Update() {
  VehicleController* car = car_.get();
  if (!car || !driving) return;
  Transform* goal = target.get();
  Transform* route = waypointContainer.get();
  if (!goal || !route) return;
  Transform& t = *transform();
  Vector3 local = t.InverseTransformPoint(goal->position());
  // Height is dropped so that a waypoint above or below the car can still be reached.
  local.y = 0;
  if (local.magnitude() < reachRadius) {
    currentWaypoint = currentWaypoint + 1 >= route->childCount() ? 0 : currentWaypoint + 1;
    goal = target = route->GetChild(currentWaypoint);
    local = t.InverseTransformPoint(goal->position());
    local.y = 0;
  }
  // Zero is straight ahead and positive is toward the car's local +x.
  float angle = std::atan2(local.x, local.z) * Mathf::Rad2Deg;
  // The fallback of 30 avoids dividing by zero; with it, 15 degrees gives half steering.
  float lock = car->maxSteerAngle > 0 ? car->maxSteerAngle : 30;
  car->steerInput = Mathf::Clamp(angle / lock, -1.0f, 1.0f);
  float turn = Mathf::Clamp01(std::fabs(angle) / 90.0f);
  // With the defaults, a 45 degree turn gives 12 + (5 - 12) * 0.5 = 8.5.
  float wanted = obstacleAhead ? 0 : targetSpeed + (cornerSpeed - targetSpeed) * turn;
  float gap = wanted - car->speed;
  // Between -0.5 and 0.3 the car holds a light throttle, which avoids flipping between gas and
  // brake. A gap of 1.5 gives throttle 0.5; a gap of -2 gives brake 0.5.
  if (gap > 0.3f) {
    car->throttleInput = Mathf::Clamp01(gap / 3.0f);
    car->brakeInput = 0;
  } else if (gap < -0.5f) {
    car->throttleInput = 0;
    car->brakeInput = Mathf::Clamp01(-gap / 4.0f);
  } else {
    car->throttleInput = 0.1f;
    car->brakeInput = 0;
  }
  // Needed at low speed: at 0.2 the gap to 0 falls in the holding band, whose throttle would creep
  // the car into the obstacle.
  if (obstacleAhead) {
    car->throttleInput = 0;
    car->brakeInput = 1;
  }
}

void RegisterCarAITypes() { Register<CarAIDriver>(); }

}  // namespace cm
