#pragma once
// The follow cameras of the vehicle packages, both on the main camera: the
// motorbike package's BikeCamera and the vehicle-physics package's
// VehicleCameraController. The game switches them on and off by enabling
// the components (only the enabled one moves the camera) and points them at
// a target transform; they follow it in LateUpdate, after the vehicle has
// moved. The bike camera also hands the saved steering mode to the bike it
// follows and puts that bike back at playerResetPoint after a crash.
#include <cstdint>

#include "packages/motorbike/motorbike.h"
#include "platform/engine.h"

namespace cm {

// Chase camera behind the player's bike.
//   wanted = target position - target forward * distance + up * height
//   the camera moves toward `wanted` by followSpeed * dt of the way (all the
//   way when followSpeed <= 0) and then looks at the target.
// Once per frame it reads "Steer" and "currentMode" from the saved store and
// gives the steering mode to the followed bike's BikeControl. A followed bike
// that has lain crashed for crashResetSeconds is stood up at
// playerResetPoint (where it lies when no reset point is set).
class BikeCamera : public Component {
  CM_COMPONENT(BikeCamera, Component)
 public:
  // --- scene data
  Ref<Transform> target;  // the bike followed
  float distance = 6;     // metres behind the bike
  float height = 2.5f;    // metres above the bike
  float followSpeed = 5;  // share of the gap closed per second; <= 0 snaps
  Ref<Transform>
      playerResetPoint;  // where a crashed player bike is put back (the last checkpoint passed)
  float crashResetSeconds = 2;  // from the player's crash to the reset

  // --- run-time state, read from the saved store once per frame
  int32_t steerMode = 0;   // "Steer": 0 steering wheel, 1 buttons, 2 tilt
  int32_t cameraMode = 0;  // "currentMode" (the game never writes it)

  void LateUpdate() override;
  // The BikeControl of the followed bike, or null.
  BikeControl* bike() const;

  static void Reflect(Reflector<BikeCamera>& r) {
    r.CM_FIELD(target)
        .CM_FIELD(distance, "metres")
        .CM_FIELD(height, "metres")
        .CM_FIELD(followSpeed, "per second")
        .CM_FIELD(playerResetPoint)
        .CM_FIELD(crashResetSeconds, "seconds")
        .property("steerMode", [](const BikeCamera& c) { return c.steerMode; })
        .property("cameraMode", [](const BikeCamera& c) { return c.cameraMode; });
  }
};

// Camera of the player's car (and any vehicle with fixed viewpoints): the
// target is a viewpoint transform on the vehicle, and the camera takes its
// position and rotation, smoothed.
class VehicleCameraController : public Component {
  CM_COMPONENT(VehicleCameraController, Component)
 public:
  // --- scene data
  Ref<Transform> target;       // the viewpoint followed
  bool followVelocity = true;  // chase view: the camera swings behind the vehicle's travel
  float positionSpeed = 8;     // share of the position gap closed per second; <= 0 snaps
  float rotationSpeed = 8;     // share of the rotation gap closed per second; <= 0 snaps

  void LateUpdate() override;

  static void Reflect(Reflector<VehicleCameraController>& r) {
    r.CM_FIELD(target)
        .CM_FIELD(followVelocity)
        .CM_FIELD(positionSpeed, "per second")
        .CM_FIELD(rotationSpeed, "per second");
  }
};

// Registers the vehicle-camera package's component types.
void RegisterVehicleCameraTypes();

}  // namespace cm
