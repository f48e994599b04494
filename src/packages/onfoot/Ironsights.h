#pragma once
// Aiming: zoom through the sights and the roll and bob amounts that the
// camera rig reads; the rig writes side, raise and the jump dip back.
#include "platform/engine.h"
#include "platform/rendering.h"

namespace cm {

class Ironsights : public Component {
  CM_COMPONENT(Ironsights, Component)
 public:
  // --- scene data
  float sprintStrafeRoll = 2, walkStrafeRoll = 1;  // roll per unit of sideways input
  float lookRoll = 1, bulletTimeLookRoll = 1, swimLookRoll = 1;
  float rollReturnSpeed = 4, swimRollReturnSpeed = 2;
  float perlinHeight = 0;                    // bob height of this frame
  Vector3 cameraBobPerlin = Vector3::one();  // per-axis bob amounts
  float zoomFov = 40, normalFov = 65;        // degrees

  // --- run-time state written by the camera rig
  float side = 0, raise = 0;  // weapon offsets
  float jumpAmt = 0;          // gun dip after landing

  void Update() override;

  static void Reflect(Reflector<Ironsights>& r) {
    r.CM_FIELD(sprintStrafeRoll)
        .CM_FIELD(walkStrafeRoll)
        .CM_FIELD(lookRoll)
        .CM_FIELD(bulletTimeLookRoll)
        .CM_FIELD(swimLookRoll)
        .CM_FIELD(rollReturnSpeed)
        .CM_FIELD(swimRollReturnSpeed)
        .CM_FIELD(perlinHeight)
        .CM_FIELD(cameraBobPerlin)
        .CM_FIELD(zoomFov, "degrees")
        .CM_FIELD(normalFov, "degrees")
        .property("jumpAmt", [](const Ironsights& a) { return a.jumpAmt; });
  }
};

// Weapon sway: the weapon lags the look a little. The camera rig switches it
// off in third person and zeroes its offsets.
class WeaponSway : public Component {
  CM_COMPONENT(WeaponSway, Component)
 public:
  float swayAmount = 0.02f;  // metres per degree of look change
  float localRaise = 0, localSide = 0;

  static void Reflect(Reflector<WeaponSway>& r) { r.CM_FIELD(swayAmount, "metres per degree"); }
};

// The player's visible body: the first-person arms, the shadow body and the
// weapon mesh, switched by the camera rig between views.
class VisibleBody : public Component {
  CM_COMPONENT(VisibleBody, Component)
 public:
  Ref<Renderer> fpBodyMesh;
  Ref<Renderer> shadowBodyMesh;
  Ref<Renderer> weaponMesh;
  float camSwitchTime = 0;  // last camera-mode switch

  static void Reflect(Reflector<VisibleBody>& r) {
    r.CM_FIELD(fpBodyMesh).CM_FIELD(shadowBodyMesh).CM_FIELD(weaponMesh);
  }
};

}  // namespace cm
