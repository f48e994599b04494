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
  if (BikeControl* control = this->bike()) {
    control->steerMode = BikeSteerMode(Mathf::Clamp(steerMode, 0, 2));
    if (control->crashed && control->crashSeconds >= crashResetSeconds)
      control->ResetToTransform(playerResetPoint.get());
  }
  Vector3 wanted = bike->position() - bike->forward() * distance + Vector3::up() * height;
  Transform* self = transform();
  self->setPosition(Vector3::Lerp(self->position(), wanted, FollowShare(followSpeed)));
  self->LookAt(bike);
}

BikeControl* BikeCamera::bike() const {
  Transform* t = target.get();
  return t ? t->gameObject()->GetComponent<BikeControl>() : nullptr;
}

void VehicleCameraController::LateUpdate() {
  Transform* view = target.get();
  if (!view) return;
  Transform* self = transform();
  Vector3 wanted = view->position();
  if (followVelocity) {
    // Chase view: swing behind the direction of travel of the vehicle that
    // carries the viewpoint, keeping the viewpoint's distance and height.
    Rigidbody* body = view->gameObject()->GetComponentInParent<Rigidbody>();
    Vector3 v = body ? body->velocity() : Vector3::zero();
    v.y = 0;
    if (body && v.magnitude() > 2) {
      Vector3 offset = view->position() - body->transform()->position();
      float height = offset.y;
      offset.y = 0;
      wanted = body->transform()->position() - v.normalized() * offset.magnitude() +
               Vector3::up() * height;
    }
  }
  self->setPosition(Vector3::Lerp(self->position(), wanted, FollowShare(positionSpeed)));
  self->setRotation(
      Quaternion::Slerp(self->rotation(), view->rotation(), FollowShare(rotationSpeed)));
}

void RegisterVehicleCameraTypes() {
  Register<BikeCamera>();
  Register<VehicleCameraController>();
}

}  // namespace cm
