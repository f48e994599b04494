/*
 * Points the CarAIDriver at the waypoint after the checkpoint just entered: sibling index 2 sets
 * currentWaypoint to 3, and Retarget is called once that is stored.
 */
#include "vehicles/TriggerDetectorCar.h"

#include "packages/car_ai/car_ai.h"
#include "platform/log.h"
#include "platform/physics.h"

namespace cm {

void TriggerDetectorCar::OnTriggerEnter(Collider* other) {
  if (!other || !other->CompareTag("checkpoints")) return;
  CarAIDriver* driver = GetComponent<CarAIDriver>();
  if (!driver) {
    log::Errorf("TriggerDetectorCar '{}': no CarAIDriver beside it", gameObject()->Path());
    return;
  }
  driver->currentWaypoint = other->transform()->GetSiblingIndex() + 1;
  driver->Retarget();
}

}  // namespace cm
