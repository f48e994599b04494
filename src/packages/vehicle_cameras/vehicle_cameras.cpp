#include "packages/vehicle_cameras/vehicle_cameras.h"

#include "platform/store.h"

namespace cm {

namespace {
// Share of the remaining gap closed this frame; <= 0 speed closes it all.
float FollowShare(float speedPerSecond) {
  if (speedPerSecond <= 0) return 1;
  return Mathf::Clamp01(speedPerSecond * Time::deltaTime());
}
}  // namespace

void BikeCamera::LateUpdate() {
  // The bike's steering reads the mode through this camera; the settings
  // can change between frames (the store is shared), so read every frame.
  if (SavedStore* store = Engine::Current()->store()) {
    steerMode = store->GetInt("Steer");
    cameraMode = store->GetInt("currentMode");
  }
  Transform* bike = target.get();
  if (!bike) return;
  Vector3 wanted = bike->position() - bike->forward() * distance + Vector3::up() * height;
  Transform* self = transform();
  self->setPosition(Vector3::Lerp(self->position(), wanted, FollowShare(followSpeed)));
  self->LookAt(bike);
}

void VehicleCameraController::LateUpdate() {
  Transform* view = target.get();
  if (!view) return;
  Transform* self = transform();
  self->setPosition(Vector3::Lerp(self->position(), view->position(), FollowShare(positionSpeed)));
  self->setRotation(
      Quaternion::Slerp(self->rotation(), view->rotation(), FollowShare(rotationSpeed)));
}

void RegisterVehicleCameraTypes() {
  Register<BikeCamera>();
  Register<VehicleCameraController>();
}

}  // namespace cm
