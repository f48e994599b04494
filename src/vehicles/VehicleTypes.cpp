/*
 * Registers the vehicle component types with the reflection system through one function. The
 * component headers are included here because each Register call names its class as a template
 * argument. A component added to the folder therefore needs both its include and its Register line
 * in this place.
 */
#include "vehicles/VehicleTypes.h"

#include "platform/reflect.h"
#include "vehicles/ApplyhandBrakes.h"
#include "vehicles/BikeFeatures.h"
#include "vehicles/CameraController.h"
#include "vehicles/CheckPointController.h"
#include "vehicles/Checkpoint.h"
#include "vehicles/CrashController.h"
#include "vehicles/DeActivateCutomObject.h"
#include "vehicles/DirectionController.h"
#include "vehicles/ExtraFeatures.h"
#include "vehicles/GarageCar.h"
#include "vehicles/InitialBoostUp.h"
#include "vehicles/LookAtObject.h"
#include "vehicles/MoveForward.h"
#include "vehicles/MyCarController.h"
#include "vehicles/MyGizmos.h"
#include "vehicles/OpponentController.h"
#include "vehicles/PlayRotation.h"
#include "vehicles/ResetBikerScript.h"
#include "vehicles/RotateThirdWheel.h"
#include "vehicles/SWTrafficCollisionHandler.h"
#include "vehicles/SWTrafficSpawner.h"
#include "vehicles/SpawningGizmos.h"
#include "vehicles/TriggerDetector.h"
#include "vehicles/TriggerDetectorCar.h"
#include "vehicles/VehicleImpact.h"
#include "vehicles/WayPointManager.h"

namespace cm {

// Types with no behaviour in the running game are listed too: the two editor markers, MyGizmos and
// SpawningGizmos, and WayPointManager, which only holds data.
void RegisterVehicleTypes() {
  Register<ExtraFeatures>();
  Register<InitialBoostUp>();
  Register<CrashController>();
  Register<ResetBikerScript>();
  Register<ApplyhandBrakes>();
  Register<BikeFeatures>();
  Register<RotateThirdWheel>();
  Register<MyCarController>();
  Register<GarageCar>();
  Register<TriggerDetectorCar>();
  Register<OpponentController>();
  Register<TriggerDetector>();
  Register<WayPointManager>();
  Register<DirectionController>();
  Register<CheckPointController>();
  Register<Checkpoint>();
  Register<MyGizmos>();
  Register<SpawningGizmos>();
  Register<SWTrafficSpawner>();
  Register<SWTrafficCollisionHandler>();
  Register<LookAtObject>();
  Register<PlayRotation>();
  Register<MoveForward>();
  Register<DeActivateCutomObject>();
  Register<VehicleImpact>();
}

}  // namespace cm
