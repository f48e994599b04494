/*
 * Starts a sound through the sound controller when a collider tagged Player enters and stops it
 * when one leaves.
 */
#include "combat/DangerousArea.h"

#include "core/Game.h"

namespace cm {

void DangerousArea::OnTriggerEnter(Collider* other) {
  if (!other || !other->CompareTag("Player")) return;
  if (Game* g = game()) g->controller->sound->OtherSource2();
}

void DangerousArea::OnTriggerExit(Collider* other) {
  if (!other || !other->CompareTag("Player")) return;
  if (Game* g = game()) g->controller->sound->OtherSource2Stop();
}

}  // namespace cm
