#pragma once
// Look: turns the camera rig's pivot by the player's look input. Yaw and
// pitch are kept as angles (degrees); recoil kicks the pitch and returns.
// The camera rig writes these fields when it switches views.
#include "platform/engine.h"

namespace cm {

class InputControl;

class SmoothMouseLook : public Component {
  CM_COMPONENT(SmoothMouseLook, Component)
 public:
  // --- scene data
  float sensitivity = 3;    // degrees per unit of mouse delta
  float minimumY = -75;     // degrees, lowest pitch
  float maximumY = 75;      // degrees, highest pitch
  float recoilReturn = 8;   // 1/s: how fast recoil settles
  Ref<InputControl> input;  // none: the first found in the scene

  // --- run-time state
  float rotationX = 0;        // horizontal angle (yaw), degrees
  float rotationY = 0;        // vertical angle (pitch, up positive), degrees
  float horizontalDelta = 0;  // yaw change of the last frame
  float recoilX = 0, recoilY = 0;
  float lastMovedTime = 0;
  bool thirdPerson = false;  // the camera is in third person
  bool idleRotate = false;   // third person: the camera orbits the idle player
  Quaternion originalRotation, rotationQuat, yQuaternion;  // stored rotations

  void Start() override;
  void Update() override;
  void AddRecoil(float degrees) { recoilY += degrees; }

  static void Reflect(Reflector<SmoothMouseLook>& r) {
    r.CM_FIELD(sensitivity)
        .CM_FIELD(minimumY, "degrees")
        .CM_FIELD(maximumY, "degrees")
        .CM_FIELD(recoilReturn, "1/s")
        .CM_FIELD(input)
        .property("rotationX", [](const SmoothMouseLook& l) { return l.rotationX; })
        .property("rotationY", [](const SmoothMouseLook& l) { return l.rotationY; });
  }
};

}  // namespace cm
