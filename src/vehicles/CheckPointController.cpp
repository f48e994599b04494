/*
 * Crashes the bike on an obstacle hit and, on request, copies progress from whichever driving
 * component the object carries.
 */
#include "vehicles/CheckPointController.h"

#include "packages/motorbike/motorbike.h"
#include "platform/physics.h"
#include "vehicles/DirectionController.h"
#include "vehicles/OpponentController.h"
#include "vehicles/TriggerDetector.h"

namespace cm {

void CheckPointController::OnCollisionEnter(const Collision& collision) {
  if (check || !collision.gameObject || !collision.gameObject->CompareTag("obstacles")) return;
  // Without a DirectionController the hit is ignored and check stays false.
  if (!GetComponent<DirectionController>()) return;
  if (BikeAnimation* anim = GetComponentInChildren<BikeAnimation>(true)) anim->CrashBike();
  // Set even when no BikeAnimation was found; later hits are then ignored until check is cleared.
  check = true;
}

int32_t CheckPointController::getCounter() {
  if (DirectionController* d = GetComponent<DirectionController>()) {
    current_check_point = d->currWaypointIndex;
    total_check_point = d->position_counter;
  } else if (OpponentController* o = GetComponent<OpponentController>()) {
    current_check_point = o->currWaypointIndex;
    // Without a detector, total_check_point keeps its previous value.
    if (TriggerDetector* t = GetComponent<TriggerDetector>())
      total_check_point = t->position_counter;
  }
  return total_check_point;
}

}  // namespace cm
