#pragma once
// OpponentController: drives an opponent's bike toward the next waypoint of
// its route and puts it back on the route when it is stuck.
//
// Once per frame, after StartAnother gave it its waypoints:
//   1. topSpeed = brakeSpeed in a brakezone, else the bike's speed limit
//   2. watchdog: timer += dt; cleared while the TriggerDetector is inside a
//      checkpoint; 9 whole seconds without one -> resetOpponent
//   3. NavigateAI: throttle from the speed gap with Perlin wander, steering
//      from the angle to the waypoint; a brake zone (check_brake) keeps the
//      steering but does not drive
// Resets put the opponent at waypoint wayPointIndex - 1 (the last checkpoint
// passed), facing that waypoint's way; before any checkpoint there is no
// reset point and the opponent stays where it is.
#include <cstdint>
#include <vector>

#include "packages/motorbike/motorbike.h"
#include "platform/engine.h"
#include "vehicles/RaceTypes.h"

namespace cm {

class TriggerDetector;

class OpponentController : public Component {
  CM_COMPONENT(OpponentController, Component)
 public:
  // --- scene data and state, as the route logic keeps them
  AiState aiState = AiState::FollowingPath;  // stored; the opponent always follows the path
  CharacterMode character_mode = CharacterMode::AI;
  Ref<GameObject> waypoint_container;
  std::vector<Ref<GameObject>> waypoints;
  int32_t currWaypointIndex = 0;
  int32_t wayPointIndex = 0;  // sibling index + 1 of the last checkpoint passed
  bool check_brake = false;
  bool throttle_check = false;
  float timer = 0;  // seconds since last inside a checkpoint volume
  Ref<BikeControl> bike_controller;
  Ref<Transform> target;
  Vector3 offsetTargetPos;
  Vector3 steerVector;
  float targetAngle = 0;  // degrees
  float newSteer = 0;
  float topSpeed = 0;
  float requiredSpeed = 0;
  float currentSpeed = 0;
  float throttleSensitvity = 0;
  float throttle = 0;
  float cautionRequired = 0;
  float randomValue = 0;
  bool brakezone = false;
  float brakeSpeed = 50;
  float steerSensitivity = 0.001f;
  float cautionSpeed = 0.3f;
  float accelerationSensitivity = 1;
  float brakeSensitivity = 1;
  float accelerationWander = 0.1f;
  float accelerationFluctationRate = 0.5f;

  void Awake() override;
  void Update() override;

  void StartAnother(int32_t val);
  void getWaypoints();
  void NavigateAI();
  void setAiCurrentWaypoint();
  void moveForward(float motor);
  void steeringMovement(float steer);
  void resetOpponent();
  void resetCrashOpponent();

  static void Reflect(Reflector<OpponentController>& r) {
    r.CM_FIELD(aiState)
        .CM_FIELD(character_mode)
        .CM_FIELD(waypoint_container)
        .CM_FIELD(waypoints)
        .CM_FIELD(currWaypointIndex)
        .CM_FIELD(wayPointIndex)
        .CM_FIELD(check_brake)
        .CM_FIELD(throttle_check)
        .CM_FIELD(timer, "seconds")
        .CM_FIELD(bike_controller)
        .CM_FIELD(target)
        .CM_FIELD(offsetTargetPos)
        .CM_FIELD(steerVector)
        .CM_FIELD(targetAngle, "degrees")
        .CM_FIELD(newSteer)
        .CM_FIELD(topSpeed)
        .CM_FIELD(requiredSpeed)
        .CM_FIELD(currentSpeed)
        .CM_FIELD(throttleSensitvity)
        .CM_FIELD(throttle)
        .CM_FIELD(cautionRequired)
        .CM_FIELD(randomValue)
        .CM_FIELD(brakezone)
        .CM_FIELD(brakeSpeed)
        .CM_FIELD(steerSensitivity, "per degree")
        .CM_FIELD(cautionSpeed)
        .CM_FIELD(accelerationSensitivity)
        .CM_FIELD(brakeSensitivity)
        .CM_FIELD(accelerationWander)
        .CM_FIELD(accelerationFluctationRate)
        .CM_METHOD(StartAnother)
        .CM_METHOD(getWaypoints)
        .CM_METHOD(NavigateAI)
        .CM_METHOD(setAiCurrentWaypoint)
        .CM_METHOD(moveForward)
        .CM_METHOD(steeringMovement)
        .CM_METHOD(resetOpponent)
        .CM_METHOD(resetCrashOpponent);
  }

 private:
  TriggerDetector* Detector() const;
  bool started_ = false;
};

}  // namespace cm
