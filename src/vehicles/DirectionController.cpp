/*
 * Trigger entries drive the progress: a checkpoint sets the waypoint index, refreshes the
 * wrong-way state and then moves the counters, while the finish line reads the lap_counter built
 * up by those passes. The waypoint list has to be filled first, because the direction test does
 * nothing on an empty one.
 */
#include "vehicles/DirectionController.h"

#include "platform/log.h"
#include "platform/physics.h"
#include "vehicles/RaceTrace.h"

namespace cm {

void DirectionController::Awake() {
  lap = 0;
  wrong_direction_check = false;
  getWayPoints();
  if (!bike_control) bike_control = GetComponent<BikeControl>();
}

void DirectionController::getWayPoints() {
  waypoints.clear();
  GameObject* container = waypoint_container.get();
  if (!container) {
    log::Errorf("DirectionController '{}': no waypoint_container set", gameObject()->Path());
    return;
  }
  for (Transform* child : container->transform()->children())
    waypoints.push_back(child->gameObject());
}

void DirectionController::directionDetector() {
  int32_t n = int32_t(waypoints.size());
  if (n == 0) return;
  if (currWaypointIndex >= n) currWaypointIndex = 0;
  if (currWaypointIndex < 0) currWaypointIndex = n - 1;
  GameObject* wp = waypoints[size_t(currWaypointIndex)].get();
  if (!wp) return;
  float d = Vector3::Dot(transform()->forward(), wp->transform()->forward().normalized());
  GameObject* indicator = wrong_direction.get();
  // The gap between the two thresholds stops the indicator from flickering: at d = -0.5 it stays
  // as it was, shown or hidden.
  if (d < -0.8f && !wrong_direction_check) {
    if (indicator) indicator->SetActive(true);
    wrong_direction_check = true;
    PublishRace("race.wrong_way", *gameObject(), {{"showing", true}});
  }
  if (d > 0 && wrong_direction_check) {
    if (indicator) indicator->SetActive(false);
    wrong_direction_check = false;
    PublishRace("race.wrong_way", *gameObject(), {{"showing", false}});
  }
}

void DirectionController::OnTriggerEnter(Collider* other) {
  if (!other) return;
  int32_t n = int32_t(waypoints.size());
  BikeControl* bike = bike_control.get();
  if (other->CompareTag("checkpoints")) {
    // The volume's sibling index selects the waypoint, so both sets of objects must be in the same
    // order.
    currWaypointIndex = other->transform()->GetSiblingIndex();
    // Must run before the counting below, which reads the wrong_direction_check it updates.
    directionDetector();
    // A crashed bike still updates the index and the indicator, but its counters stay put and no
    // checkpoint event goes out.
    if (bike && bike->crashed) return;
    if (wrong_direction_check || (bike && bike->ridingBackward)) {
      lap_counter -= 1;
      position_counter -= 1;
    } else {
      lap_counter += 1;
      // With n = 10, lap = 1 and index 3 this gives 3 + 9 + 1 = 13.
      position_counter = actual_position = currWaypointIndex + lap * (n - 1) + 1;
    }
    PublishRace("race.checkpoint", *gameObject(),
                {{"index", currWaypointIndex}, {"position", position_counter}});
  } else if (other->CompareTag("Finish")) {
    // Integer division: with 10 or 11 waypoints, lap_counter must be at least 6.
    if (lap_counter > n / 2) {
      finish_check = true;
      lap += 1;
      position_counter += 1;
      PublishRace("race.lap", *gameObject(), {{"lap", lap}});
    }
  }
}

}  // namespace cm
