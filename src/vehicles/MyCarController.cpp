/*
 * Resolves the player's car for the button handlers; an empty reference is logged and returned as
 * null.
 */
#include "vehicles/MyCarController.h"

#include "platform/log.h"

namespace cm {

VehicleController* MyCarController::Car() const {
  VehicleController* c = vc.get();
  if (!c) log::Errorf("MyCarController '{}': no car (vc) set", gameObject()->Path());
  return c;
}

}  // namespace cm
