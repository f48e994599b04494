/*
 * Samples the devices once per frame into plain fields. Hold fields stay true while a key is down;
 * press fields are true only in the frame it goes down, so readers must look every frame.
 */
#include "packages/onfoot/InputControl.h"

#include "platform/input.h"

namespace cm {

void InputControl::Update() {
  // Leaves the fields alone, so values written by another source survive.
  if (!readDevices) return;
  auto axis = [](const char* plus, const char* minus) {
    return (Input::GetKey(plus) ? 1.0f : 0.0f) - (Input::GetKey(minus) ? 1.0f : 0.0f);
  };
  // Keys and the on-screen stick ("Move X/Y") add; the sum stays in -1..1.
  moveX = Mathf::Clamp(axis("d", "a") + Input::GetAxisRaw("Move X"), -1.0f, 1.0f);
  moveY = Mathf::Clamp(axis("w", "s") + Input::GetAxisRaw("Move Y"), -1.0f, 1.0f);
  // A held key is a rate, so it is scaled by frame time: 40 units per second over 0.02 s adds 0.8.
  const float keyLook = keyLookSpeed * Time::deltaTime();
  lookX = Input::GetAxisRaw("Mouse X") + axis("right", "left") * keyLook;
  lookY = Input::GetAxisRaw("Mouse Y") + axis("up", "down") * keyLook;
  sprintHold = Input::GetKey("left shift");
  crouchPress = Input::GetKeyDown("c");
  jumpPress = Input::GetKeyDown("space");
  leanLeftHold = Input::GetKey("q");
  leanRightHold = Input::GetKey("e");
  fireHold = Input::GetMouseButton(0);
  zoomHold = Input::GetMouseButton(1);
  reloadPress = Input::GetKeyDown("r");
  grenadeHold = Input::GetKey("g");
  grenadePress = Input::GetKeyDown("g");
  usePress = Input::GetKeyDown("f");
  orderPress = Input::GetKeyDown("t");
  toggleCameraPress = Input::GetKeyDown("v");
  toggleCameraHold = Input::GetKey("v");
  selectWeapon = -1;
  static const char* const kNumbers[] = {"1", "2", "3", "4"};
  // If two number keys go down together, the higher wins.
  for (int i = 0; i < 4; ++i)
    if (Input::GetKeyDown(kNumbers[i])) selectWeapon = i + 1;
}

}  // namespace cm
