#include "packages/packages.h"

#include "packages/minimap/minimap.h"
#include "packages/onfoot/onfoot.h"
#include "packages/vehicle_cameras/vehicle_cameras.h"

namespace cm {

void RegisterPackageTypes() {
  RegisterMinimapTypes();
  RegisterOnFootTypes();
  RegisterVehicleCameraTypes();
}

}  // namespace cm
