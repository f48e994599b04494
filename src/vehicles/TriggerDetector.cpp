/*
 * Turns an opponent's trigger and collision events into route, lap and control changes. Entering a
 * checkpoint moves the OpponentController's waypoint indices on, and its NavigateAI then steers
 * for the new target. While check is set, the controller's watchdog is held at zero and the timer
 * in Update here runs instead.
 */
#include "vehicles/TriggerDetector.h"

#include "platform/log.h"
#include "platform/physics.h"
#include "vehicles/OpponentController.h"
#include "vehicles/RaceTrace.h"

namespace cm {

void TriggerDetector::Awake() {
  check = false;
  lap = 0;
  position_counter = 0;
  // Static, so each Awake starts the finish count afresh for all detectors.
  lap_counter_check = 0;
  if (!opponent_controller) opponent_controller = GetComponent<OpponentController>();
  if (!bike_animation) bike_animation = GetComponentInChildren<BikeAnimation>(true);
  if (!bike_control) bike_control = GetComponent<BikeControl>();
  if (!opponent_controller || !bike_control)
    log::Errorf("TriggerDetector '{}': needs an OpponentController and a BikeControl beside it",
                gameObject()->Path());
}

void TriggerDetector::Update() {
  if (!check) return;
  timer += Time::deltaTime();
  if (int(timer) >= 6) {
    position_counter += 1;
    if (OpponentController* o = opponent_controller.get()) o->resetOpponent();
    timer = 0;
  }
}

void TriggerDetector::OnTriggerEnter(Collider* other) {
  if (!other) return;
  OpponentController* o = opponent_controller.get();
  BikeControl* bike = bike_control.get();
  if (other->CompareTag("checkpoints")) {
    check = true;
    // check is set before this return, so a crashed bike still counts as inside the checkpoint but
    // keeps its old waypoint.
    if (!o || (bike && bike->crashed)) return;
    int32_t index = other->transform()->GetSiblingIndex();
    int32_t count = int32_t(o->waypoints.size());
    // With 10 waypoints, sibling index 9 sets both to 10. Index 10 is then wrapped to 0 by
    // NavigateAI, while wayPointIndex stays 10 so that a reset finds waypoints[9].
    o->currWaypointIndex = o->wayPointIndex = index + 1;
    if (o->currWaypointIndex > count) o->currWaypointIndex = 0;
    // With 10 waypoints, index 3 on lap 1 gives 3 + 1 * 9 + 1 = 13.
    position_counter = index + lap * (count - 1) + 1;
    PublishRace("race.checkpoint", *gameObject(),
                {{"index", index}, {"position", position_counter}});
  } else if (other->CompareTag("Finish")) {
    lap += 1;
    position_counter += 1;
    PublishRace("race.lap", *gameObject(), {{"lap", lap}});
    // Equality lets the finish count once, as later laps go past total_laps.
    if (lap == total_laps) {
      lap_counter_check += 1;
      if (bike) bike->activeControl = false;
    }
  }
}

void TriggerDetector::OnTriggerStay(Collider* other) {
  if (!other) return;
  OpponentController* o = opponent_controller.get();
  BikeControl* bike = bike_control.get();
  if (other->CompareTag("brake")) {
    trigger_timer += Time::deltaTime();
    if (!o) return;
    if (int(trigger_timer) < 2) {
      o->throttle_check = true;
      o->moveForward(-0.15f);
      // moveForward clears brake, so this has to come after it.
      if (bike) bike->brake = true;
      o->steeringMovement(o->newSteer);
      o->check_brake = true;
    } else {
      // This also releases the brake. check_brake stays set, which keeps NavigateAI from replacing
      // the creep with its own throttle.
      o->moveForward(0.1f);
      o->steeringMovement(o->newSteer);
    }
  } else if (other->CompareTag("Nitro")) {
    if (bike) bike->shift = true;
  }
}

void TriggerDetector::OnTriggerExit(Collider* other) {
  if (!other) return;
  BikeControl* bike = bike_control.get();
  if (other->CompareTag("checkpoints")) {
    check = false;
  } else if (other->CompareTag("brake")) {
    trigger_timer = 0;
    if (OpponentController* o = opponent_controller.get()) o->check_brake = false;
    if (bike) bike->brake = false;
  } else if (other->CompareTag("Nitro")) {
    if (bike) bike->shift = false;
  }
}

void TriggerDetector::OnCollisionEnter(const Collision& collision) {
  if (!collision.gameObject || !collision.gameObject->CompareTag("stick")) return;
  if (BikeAnimation* anim = bike_animation.get()) anim->DestroyEnemyBike();
}

void TriggerDetector::resetBike() {
  if (BikeAnimation* anim = bike_animation.get()) anim->ResetEnemyBike();
}

}  // namespace cm
