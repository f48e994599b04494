/*
 * Adds look input up into a yaw and a pitch and turns the object by them. Recoil is kept apart as
 * an offset that fades, so its settling never shifts the player's own aim.
 */
#include "packages/onfoot/SmoothMouseLook.h"

#include <cmath>

#include "packages/onfoot/InputControl.h"

namespace cm {

void SmoothMouseLook::Start() {
  if (!input) input = FindObjectOfType<InputControl>();
  Vector3 e = transform()->eulerAngles();
  rotationX = e.y;
  originalRotation = rotationQuat = yQuaternion = Quaternion::identity();
}

void SmoothMouseLook::Update() {
  float dt = Time::deltaTime();
  if (dt <= 0) return;
  float lx = 0, ly = 0;
  if (InputControl* in = input.get()) {
    lx = in->lookX;
    ly = in->lookY;
  }
  horizontalDelta = lx * sensitivity;
  if (lx != 0 || ly != 0) lastMovedTime = Time::time();
  // Yaw wraps, so 358 plus 5 becomes 3; pitch stops at its limits.
  rotationX = Mathf::Repeat(rotationX + horizontalDelta, 360);
  rotationY = Mathf::Clamp(rotationY + ly * sensitivity, minimumY, maximumY);
  // At 8 per second and a 0.02 s frame, 16% of the recoil goes; the clamp keeps a long frame from
  // overshooting zero.
  float settle = Mathf::Clamp01(recoilReturn * dt);
  recoilX -= recoilX * settle;
  recoilY -= recoilY * settle;
  if (thirdPerson) return;  // the camera rig carries the rotation in third person
  // A positive turn about x looks down, hence the minus sign.
  transform()->setRotation(Quaternion::Euler(-(rotationY + recoilY), rotationX + recoilX, 0));
}

}  // namespace cm
