/*
 * Logs both objects' paths and calls GameOver on the general controller when a collider tagged
 * redzone is entered.
 */
#include "combat/RedZoneDetector.h"

#include "core/Game.h"
#include "platform/log.h"

namespace cm {

void RedZoneDetector::OnTriggerEnter(Collider* other) {
  if (!other || !other->CompareTag("redzone")) return;
  log::Infof("RedZoneDetector '{}' entered red zone '{}'", gameObject()->Path(),
             other->gameObject()->Path());
  if (Game* g = game()) g->controller->general->GameOver();
}

}  // namespace cm
