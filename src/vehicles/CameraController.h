#pragma once
// CameraController: cycles the vehicle follow camera through the viewpoints
// of the current vehicle. Each player vehicle carries an ExtraFeatures whose
// CameraAngle object holds the viewpoints as children, child 0 being the
// default chase view. Bound to the in-game camera button.
#include <cstdint>

#include "core/GameElements.h"

namespace cm {

class GameObject;
class VehicleCameraController;

class CameraController : public GameElements {
  CM_COMPONENT(CameraController, GameElements)
 public:
  // Next viewpoint: camera_no + 1, index = camera_no modulo the viewpoints of
  // the vehicle of slot selected_player; velocity following only on child 0.
  void changeCameraAngle();
  // The follow camera's target becomes child `val` of the current vehicle's
  // CameraAngle.
  void changeCameraAngle(int32_t val);
  // Enables the vehicle follow camera on the main camera.
  void ActivateCameraController();
  // Kept for the scene's bindings; the minimap target is set by the player
  // controller.
  void setMinimapTarget() {}

  static void Reflect(Reflector<CameraController>& r) {
    r.method("changeCameraAngle",
             static_cast<void (CameraController::*)()>(&CameraController::changeCameraAngle))
        .method("changeCameraAngleTo", static_cast<void (CameraController::*)(int32_t)>(
                                           &CameraController::changeCameraAngle))
        .CM_METHOD(ActivateCameraController)
        .CM_METHOD(setMinimapTarget);
  }

 private:
  // The current vehicle's CameraAngle object and the main camera's follow
  // camera; null (with an error naming what is missing) when absent.
  GameObject* CurrentAngles() const;
  VehicleCameraController* FollowCamera() const;
};

}  // namespace cm
