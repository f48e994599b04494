/*
 * Steers an opponent's bike along a list of waypoints and returns it to the route when it stalls.
 * Once StartAnother has filled the list, NavigateAI turns the position of the current waypoint
 * into throttle and steering, which moveForward and steeringMovement write to the BikeControl. The
 * TriggerDetector beside it works on the same state: it advances currWaypointIndex and
 * wayPointIndex, sets check_brake and also calls resetOpponent.
 */
#include "vehicles/OpponentController.h"

#include <cmath>

#include "platform/log.h"
#include "vehicles/TriggerDetector.h"

namespace cm {

void OpponentController::Awake() {
  if (!bike_controller) bike_controller = GetComponent<BikeControl>();
  if (!bike_controller)
    log::Errorf("OpponentController '{}': no BikeControl on the opponent", gameObject()->Path());
  // A bike that fell on a "stick" obstacle comes back at the last checkpoint.
  if (auto* anim = GetComponentInChildren<BikeAnimation>(true)) {
    // The callback keeps a Ref and looks it up on each call, so it does nothing once the Ref no
    // longer resolves.
    Ref<OpponentController> self = this;
    anim->resetEnemyBike = [self] {
      if (OpponentController* o = self.get()) o->resetCrashOpponent();
    };
  }
}

TriggerDetector* OpponentController::Detector() const { return GetComponent<TriggerDetector>(); }

void OpponentController::StartAnother(int32_t val) {
  currWaypointIndex = val;
  getWaypoints();
  started_ = true;
  NavigateAI();
}

void OpponentController::getWaypoints() {
  if (character_mode != CharacterMode::AI) return;
  waypoints.clear();
  GameObject* container = waypoint_container.get();
  if (!container) {
    log::Errorf("OpponentController '{}': no waypoint_container set", gameObject()->Path());
    return;
  }
  for (Transform* child : container->transform()->children())
    waypoints.push_back(child->gameObject());
}

void OpponentController::Update() {
  if (BikeControl* bike = bike_controller.get())
    topSpeed = brakezone ? brakeSpeed : bike->maxForwardSpeed;
  else
    topSpeed = brakezone ? brakeSpeed : 0;
  setAiCurrentWaypoint();
  if (started_) NavigateAI();
}

void OpponentController::setAiCurrentWaypoint() {
  timer += Time::deltaTime();
  TriggerDetector* detector = Detector();
  if (detector && detector->check) {
    timer = 0;
  } else if (int(timer) >= 9) {
    resetOpponent();
  }
}

void OpponentController::NavigateAI() {
  if (waypoints.empty()) return;
  // An index past the end starts the route again: with 5 waypoints, 5 becomes 0.
  if (currWaypointIndex >= int32_t(waypoints.size()) || currWaypointIndex < 0)
    currWaypointIndex = 0;
  GameObject* wp = waypoints[size_t(currWaypointIndex)].get();
  if (!wp) return;
  target = wp->transform();
  // Blends from topSpeed at cautionRequired 0 to topSpeed * cautionSpeed at 1. With 50, 0.3 and a
  // cautionRequired of 0.5 this is 50 + (15 - 50) * 0.5 = 32.5.
  requiredSpeed = topSpeed + (topSpeed * cautionSpeed - topSpeed) * Mathf::Clamp01(cautionRequired);
  offsetTargetPos = target->position();
  throttleSensitvity = requiredSpeed < currentSpeed ? brakeSensitivity : accelerationSensitivity;
  float noise = Mathf::PerlinNoise(Time::time() * accelerationFluctationRate, randomValue);
  // The wander only weakens the throttle: at accelerationWander 0.1 the factor is 0.9 for noise 0
  // and 1 for noise 1.
  throttle = Mathf::Clamp((requiredSpeed - currentSpeed) * throttleSensitvity, -1.0f, 1.0f) *
             (1 - accelerationWander + noise * accelerationWander);
  steerVector = transform()->InverseTransformPoint(offsetTargetPos);
  targetAngle = std::atan2(steerVector.x, steerVector.z) * 57.29578f;
  // A waypoint behind the bike is driven at almost straight ahead.
  if (targetAngle > 150) targetAngle = 0.2f;
  if (targetAngle < -150) targetAngle = -0.2f;
  newSteer = Mathf::Clamp(targetAngle * steerSensitivity, -1.0f, 1.0f);
  // newSteer is already updated here, because TriggerDetector::OnTriggerStay applies it in the
  // zone. Going on would let moveForward clear the brake set there.
  if (check_brake) return;
  throttle_check = false;
  moveForward(throttle);
  steeringMovement(newSteer);
}

void OpponentController::moveForward(float motor) {
  if (BikeControl* bike = bike_controller.get()) {
    bike->brake = false;
    bike->accel = motor;
  }
}

void OpponentController::steeringMovement(float steer) {
  if (BikeControl* bike = bike_controller.get()) bike->steerAmount = steer;
}

void OpponentController::resetOpponent() {
  timer = 0;
  // Before the first checkpoint there is no reset point: stay put.
  if (wayPointIndex <= 0 || wayPointIndex > int32_t(waypoints.size())) return;
  // wayPointIndex is one-based: after the checkpoint with sibling index 2 it is 3, which leads
  // back to waypoints[2].
  GameObject* wp = waypoints[size_t(wayPointIndex - 1)].get();
  if (!wp) return;
  Vector3 position = wp->transform()->position();
  Quaternion rotation = Quaternion::Euler(wp->transform()->eulerAngles());
  if (BikeControl* bike = bike_controller.get()) {
    bike->ResetTo(position, rotation);
  } else {
    transform()->setPosition(position);
    transform()->setRotation(rotation);
  }
  // A reset costs one point of progress. TriggerDetector::Update adds one before it calls here,
  // which cancels this.
  if (TriggerDetector* detector = Detector()) detector->position_counter -= 1;
}

void OpponentController::resetCrashOpponent() { resetOpponent(); }

}  // namespace cm
