#pragma once
// The on-foot player's input: keyboard and mouse read once per frame into
// plain fields that movement, look, aiming, weapons and the camera read.
// Hosts without a keyboard (touch controls, the runner) write the same
// fields; with `readDevices` off nothing is read from the devices.
//
//   move        W A S D, stick   look         mouse (axes "Mouse X/Y") or arrow keys
//   sprint      left shift       fire / zoom  mouse 0 / mouse 1
//   crouch      C                reload       R
//   jump        space            weapon       1 2 3 4
//   lean        Q / E            camera       V (tap: third person)
//   use         F                grenade      G
//   order       T (the followers go where the player looks)
#include <cstdint>

#include "platform/engine.h"

namespace cm {

class InputControl : public Component {
  CM_COMPONENT(InputControl, Component)
 public:
  // --- scene data
  bool readDevices = true;  // read keyboard and mouse each frame
  float keyLookSpeed = 40;  // look units per second from the arrow keys

  // --- run-time state (this frame)
  float moveX = 0, moveY = 0;  // -1..1 sideways, forwards
  float lookX = 0, lookY = 0;  // mouse deltas
  bool sprintHold = false, crouchPress = false, jumpPress = false;
  bool leanLeftHold = false, leanRightHold = false;
  bool fireHold = false, zoomHold = false, reloadPress = false, grenadeHold = false;
  bool grenadePress = false;  // the grenade key went down this frame
  bool usePress = false;
  bool orderPress = false;
  bool toggleCameraPress = false, toggleCameraHold = false;
  int32_t selectWeapon = -1;  // package weapon number asked for this frame, -1 none

  void Update() override;

  static void Reflect(Reflector<InputControl>& r) {
    r.CM_FIELD(readDevices)
        .CM_FIELD(keyLookSpeed)
        .property("moveX", [](const InputControl& i) { return i.moveX; })
        .property("moveY", [](const InputControl& i) { return i.moveY; })
        .property("fireHold", [](const InputControl& i) { return i.fireHold; });
  }
};

}  // namespace cm
