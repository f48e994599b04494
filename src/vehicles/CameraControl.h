#pragma once
// CameraControl: the on-foot player's camera rig, on the camera whose
// transform GameController publishes as `fpsCamera`. It places and turns the
// camera once per frame, and it is the directory through which enemies,
// explosives and the weapon interface find the on-foot player (playerObj,
// weaponObj, PlayerComponent).
//
//            toggle press
//   First ───────────────▶ Third (tpState applied on its first frame)
//   person ◀─────────────── person
//      ▲   zoomed in below     │ short tap: tpSwitching
//      │   switch dist + 0.2   ▼
//      └──────────────── Switching back
//
// Holding the toggle longer than 0.2 s in third person orbits (`rotating`)
// until release. `angleState` records whether the rig pivot or the camera
// carries the third-person rotation.
#include "packages/onfoot/onfoot.h"
#include "platform/animation.h"
#include "platform/engine.h"

namespace cm {

class CameraControl : public Component {
  CM_COMPONENT(CameraControl, Component)
 public:
  // --- scene data and tuning
  Ref<GameObject> playerObj;  // the on-foot player root
  Vector2 offset;             // third-person sideways (x) and vertical (y) offset
  int clipMask = 1;           // layers that block the third-person line of sight
  bool allowThirdPerson = true;
  float returnSpeedAmt = 4;
  float landTime = 0.35f;         // seconds
  float landAmt = 20;             // dip units per second
  float camSmoothSpeed = 0.075f;  // seconds
  float minZoom = 1.45f, maxZoom = 10;
  float verticalMin = -25, verticalMax = 85;  // degrees
  float sphereSizeTpCol = 0.3f;
  float rayTestPadding = -0.5f;
  float fpZoomHeadHeight = 1.27f;
  float tpModeSwitchZoomDist = 0.65f;

  // --- references resolved when created
  Ref<GameObject> weaponObj;
  Ref<Transform> myTransform, playerObjTransform, mainCameraTransform;
  Ref<FPSWalker> MovementComponent;
  Ref<Ironsights> AimingComponent;
  Ref<SmoothMouseLook> LookComponent;
  Ref<Component> RecenterComponent;  // optional; none in this game
  Ref<VisibleBody> BodyComponent;
  Ref<FPSPlayer> PlayerComponent;
  Ref<InputControl> InputComponent;
  Ref<WeaponSway> SwayComponent;
  Ref<Animation> AnimationComponent;

  // --- run-time state
  float CameraYawAmt = 0, CameraPitchAmt = 0, CameraRollAmt = 0;
  Vector3 bobAngles;
  Quaternion tempCamAngles;
  bool landState = false;
  float landStartTime = 0, landElapsedTime = 0;
  float landValue = 0, gunDown = 0;
  float dampOriginX = 0, dampOriginY = 0;
  Vector3 dampVel;
  float lerpSpeedAmt = 0;
  float movingTime = 0;
  Vector3 targetPos{1, 1, 1};
  Vector3 targetPos2;
  Vector3 camPos;
  Vector3 tempLerpPos{1, 1, 1};
  float rollAmt = 0, lookRollAmt = 0;
  Vector2 offsetAmt;
  float vertical = 0, horizontal = 0;
  bool angleState = false, tpState = false, thirdPersonActive = false;
  float tpPressTime = 0;
  bool tpPressState = true;
  bool rotating = false, idleRotating = false, rotated = false;
  float zoomDistance = 0;
  float smoothedDistance = 0, targetDistance = 0, currentDistance = 0;
  Vector3 direction;
  Quaternion camRotation;
  bool tpSwitching = false;
  float distanceVelocity = 0;
  bool viewUnderwater = false;
  float recenterTime = -16;  // last world recentring (no recentring in this game)

  void Awake() override;
  // Resolves the player's references when they are not yet (the rig's
  // object may still be inactive, so that its Awake has not run, when the
  // weapon interface or an enemy asks). Safe to call any number of times.
  void ResolveReferences();
  void LateUpdate() override;

  static float ClampAngle(float angle, float min, float max);
  float AdjustLineOfSight(const Vector3& target, const Vector3& direction);
  void ResetRotation(float new_x, float new_y);

  static void Reflect(Reflector<CameraControl>& r) {
    r.CM_FIELD(playerObj)
        .CM_FIELD(offset)
        .CM_FIELD(clipMask, "layer mask")
        .CM_FIELD(allowThirdPerson)
        .CM_FIELD(returnSpeedAmt)
        .CM_FIELD(landTime, "seconds")
        .CM_FIELD(landAmt)
        .CM_FIELD(camSmoothSpeed, "seconds")
        .CM_FIELD(minZoom)
        .CM_FIELD(maxZoom)
        .CM_FIELD(verticalMin, "degrees")
        .CM_FIELD(verticalMax, "degrees")
        .CM_FIELD(sphereSizeTpCol)
        .CM_FIELD(rayTestPadding)
        .CM_FIELD(fpZoomHeadHeight)
        .CM_FIELD(tpModeSwitchZoomDist)
        .CM_FIELD(dampOriginX, "metres; sideways eye offset")
        .CM_FIELD(dampOriginY, "metres; eye height above the player's origin")
        .property("thirdPersonActive", [](const CameraControl& c) { return c.thirdPersonActive; })
        .property("zoomDistance", [](const CameraControl& c) { return c.zoomDistance; })
        .property("vertical", [](const CameraControl& c) { return c.vertical; })
        .property("landValue", [](const CameraControl& c) { return c.landValue; });
  }

 private:
  void FirstPerson(float now, float dt);
  void ThirdPerson(float now, float sdt);
  void Landing(float now, float dt);
  Transform* Pivot() const { return myTransform ? myTransform->parent() : nullptr; }
};

// Registers CameraControl (called from the game's type registration).
void RegisterCameraControlTypes();

}  // namespace cm
