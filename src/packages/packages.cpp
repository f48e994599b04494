/*
 * Gathers the component registration of seven packages behind one call, so a caller needs only
 * this function and the list of packages is kept in one place.
 */
#include "packages/packages.h"

#include "packages/car_ai/car_ai.h"
#include "packages/minimap/minimap.h"
#include "packages/motorbike/motorbike.h"
#include "packages/onfoot/onfoot.h"
#include "packages/spline_mover/spline_mover.h"
#include "packages/vehicle_cameras/vehicle_cameras.h"
#include "packages/vehicle_physics/vehicle_physics.h"

namespace cm {

void RegisterPackageTypes() {
  RegisterMinimapTypes();
  RegisterOnFootTypes();
  RegisterMotorbikeTypes();
  RegisterVehiclePhysicsTypes();
  RegisterCarAITypes();
  RegisterSplineMoverTypes();
  RegisterVehicleCameraTypes();
}

}  // namespace cm
