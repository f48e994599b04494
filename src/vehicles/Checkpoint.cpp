/*
 * Entering colliders are not filtered, and repeated entries raise the event again.
 */
#include "vehicles/Checkpoint.h"

#include "platform/log.h"

namespace cm {

void Checkpoint::OnTriggerEnter(Collider*) {
  log::Info("Activate");
  CheckpointActivated.Invoke();
}

}  // namespace cm
