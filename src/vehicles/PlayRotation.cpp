/*
 * Swaps the two lights and schedules itself again after speed seconds. A missing light logs an
 * error and ends the cycle, since nothing more is scheduled.
 */
#include "vehicles/PlayRotation.h"

#include "platform/log.h"

namespace cm {

void PlayRotation::ChangeLight() {
  Light* b = blue.get();
  Light* r = red.get();
  if (!b || !r) {
    log::Errorf("PlayRotation '{}': both lights (blue, red) must be set", gameObject()->Path());
    return;
  }
  if (b->enabled()) {
    b->setEnabled(false);
    r->setEnabled(true);
  } else {
    r->setEnabled(false);
    b->setEnabled(true);
  }
  Invoke("ChangeLight", speed);
}

}  // namespace cm
