/*
 * Places the camera late in each frame, in first or third person. LateUpdate reads the toggle,
 * smooths the followed point into camPos, hands over to FirstPerson or ThirdPerson, and ends with
 * Landing, which feeds the weapon's dip. thirdPersonActive is the wanted mode and tpState the mode
 * last set up; when they differ, the mode's method runs its one-time entry steps. horizontal and
 * vertical carry the look angles from third person back to first.
 */
#include "vehicles/CameraControl.h"

#include <cmath>

#include "core/GameController.h"
#include "platform/input.h"
#include "platform/physics.h"

namespace cm {

void CameraControl::Awake() {
  // The player is the one named on the camera control of fpsCamera, which is
  // normally this very component.
  if (GameController* gc = GameController::instance.get()) {
    if (Transform* cam = gc->fpsCamera.get()) {
      mainCameraTransform = cam;
      if (auto* other = cam->gameObject()->GetComponent<CameraControl>())
        playerObj = other->playerObj;
    }
  }
  if (!mainCameraTransform) mainCameraTransform = transform();
  ResolveReferences();
  zoomDistance = 0;
  currentDistance = 0;
  offsetAmt = offset;
}

void CameraControl::ResolveReferences() {
  // Lookups repeat on each call until the FPSPlayer is found. Their order matters: the player
  // object leads to PlayerComponent, that to weaponObj, and that to the sway.
  if (myTransform && PlayerComponent) return;
  myTransform = transform();
  if (GameObject* p = playerObj.get()) {
    playerObjTransform = p->transform();
    PlayerComponent = p->GetComponent<FPSPlayer>();
    MovementComponent = p->GetComponent<FPSWalker>();
    AimingComponent = p->GetComponent<Ironsights>();
    InputComponent = p->GetComponent<InputControl>();
  }
  if (FPSPlayer* pc = PlayerComponent.get()) weaponObj = pc->weaponObj;
  if (GameObject* w = weaponObj.get()) SwayComponent = w->GetComponent<WeaponSway>();
  if (FPSWalker* m = MovementComponent.get())
    if (GameObject* vb = m->visibleBodyObj.get()) BodyComponent = vb->GetComponent<VisibleBody>();
  if (Transform* parent = transform()->parent())
    LookComponent = parent->gameObject()->GetComponent<SmoothMouseLook>();
  AnimationComponent = GetComponent<Animation>();
}

float CameraControl::ClampAngle(float angle, float min, float max) {
  // fmod keeps the sign, so 370 becomes 10 and -370 becomes -10 before the limits apply. With
  // limits of -360 and 360 this only wraps.
  return Mathf::Clamp(std::fmod(angle, 360.0f), min, max);
}

// Returns a correction to add to zoomDistance, not a distance: with zoom 4 and a hit at 2.5 it is
// -1.5 plus the padding, and 0 when the way is free.
float CameraControl::AdjustLineOfSight(const Vector3& target, const Vector3& dir) {
  RaycastHit hit;
  if (Physics::SphereCast(target, sphereSizeTpCol, dir, hit, zoomDistance, clipMask))
    return hit.distance - zoomDistance + rayTestPadding;
  return 0;
}

void CameraControl::ResetRotation(float new_x, float new_y) {
  SmoothMouseLook* look = LookComponent.get();
  Transform* pivot = Pivot();
  if (!look || !pivot) return;
  look->lastMovedTime = Time::time();
  look->setEnabled(false);
  Vector3 e = pivot->eulerAngles();
  // vertical has the opposite sign of the pitch, matching the Euler(-vertical, horizontal, 0) used
  // elsewhere.
  vertical = -e.x;
  horizontal = e.y;
  myTransform->setRotation(pivot->rotation());
  look->setEnabled(true);
  // The quaternion's components, as the rig has always done (see docs).
  Quaternion q = myTransform->rotation();
  look->rotationX = q.y + new_x;
  look->rotationY = q.x - new_y;
  look->horizontalDelta = 0;
  look->recoilX = look->recoilY = 0;
  if (WeaponSway* sway = SwayComponent.get()) {
    sway->setEnabled(true);
    sway->localRaise = sway->localSide = 0;
  }
}

void CameraControl::LateUpdate() {
  const float now = Time::time();
  const float dt = Time::deltaTime();
  const float sdt = Time::smoothDeltaTime();
  Transform* player = playerObjTransform.get();
  FPSWalker* move = MovementComponent.get();
  // FirstPerson, ThirdPerson and Landing use the movement component without a check and rely on
  // this return.
  if (!player || !move) return;
  // While paused the camera stays where it is. ThirdPerson divides by the time scale, so zero must
  // not get through.
  if (Time::timeScale() > 0 && dt > 0 && sdt > 0 && now > 0) {
    InputControl* in = InputComponent.get();
    // 1. toggle input
    if (allowThirdPerson && in) {
      if (in->toggleCameraPress) {
        tpPressTime = now;
        tpPressState = false;
        // From first person the press itself switches, and tpPressState marks it as used so that
        // the release does not switch back.
        if (!thirdPersonActive) tpPressState = thirdPersonActive = true;
      }
      if (!in->toggleCameraHold) {
        // A release within 30 frames' worth of time, 0.5 s at 60 frames per second, starts the
        // return to first person. ThirdPerson then pulls the camera in before it clears
        // thirdPersonActive.
        if (now < tpPressTime + 30 * dt && !tpPressState) {
          if (!thirdPersonActive)
            thirdPersonActive = true;
          else if (!tpSwitching)
            tpSwitching = true;
        }
        rotating = false;
        if (idleRotating) rotated = false;
        tpPressState = true;
      } else if (tpPressTime + 0.2f < now) {
        // Held for more than 0.2 s, the same button orbits the camera.
        rotating = true;
      }
    }
    // 2. camera animations
    Animation* anim = AnimationComponent.get();
    if (!anim || !anim->IsPlaying()) CameraYawAmt = CameraPitchAmt = CameraRollAmt = 0;
    // 3. followed position
    targetPos = thirdPersonActive ? player->position()
                                  : player->position() + player->right() * move->leanPos;
    // 4. smooth time
    float smooth = 0;
    // Just after a recentre, smoothing restarts from the player's own position instead of gliding
    // over from the old one.
    if (RecenterComponent && now < recenterTime + Time::timeScale() * 0.1f) {
      tempLerpPos = player->position();
      smooth = lerpSpeedAmt;
    } else if (now < movingTime + 0.75f) {
      // A smooth time of 0 ties the camera rigidly to the player for 0.75 s after movingTime; the
      // branch below then lets the lag grow back.
      smooth = lerpSpeedAmt = 0;
    } else {
      bool normalPlace = PlayerComponent && PlayerComponent->removePrefabRoot
                             ? player->parent() == nullptr
                             : (move->mainObj && player->parent() == move->mainObj->transform());
      // These are smoothing times, so a larger camSmoothSpeed lags more. A player parented
      // somewhere unusual gets 0.01, which follows almost rigidly.
      float wanted = normalPlace ? camSmoothSpeed : 0.01f;
      // Grows by one second per second: from 0, a wanted 0.1 is reached after 0.1 s, so the lag
      // does not set in with a jump.
      lerpSpeedAmt = Mathf::MoveTowards(lerpSpeedAmt, wanted, dt);
      smooth = lerpSpeedAmt;
    }
    // 5. smoothing
    tempLerpPos =
        Vector3::SmoothDamp(tempLerpPos, targetPos, dampVel, smooth, Mathf::Infinity, sdt);
    // 6. eye point
    if (thirdPersonActive) {
      camPos = tempLerpPos;
      ThirdPerson(now, sdt);
    } else {
      camPos = tempLerpPos + player->right() * dampOriginX + Vector3{0, dampOriginY, 0};
      FirstPerson(now, dt);
    }
  }
  Landing(now, dt);
}

void CameraControl::FirstPerson(float now, float dt) {
  SmoothMouseLook* look = LookComponent.get();
  Transform* pivot = Pivot();
  FPSWalker* move = MovementComponent.get();
  Ironsights* aim = AimingComponent.get();
  // 7.1 coming back from third person
  if (tpState) {
    if (look) {
      look->lastMovedTime = now;
      look->setEnabled(false);
    }
    if (pivot) {
      // Uses the angles third person wrote last, so the view keeps its direction across the
      // switch.
      pivot->setRotation(Quaternion::Euler(-vertical, horizontal, 0));
      myTransform->setRotation(pivot->rotation());
    }
    if (look) {
      look->setEnabled(true);
      look->rotationX = horizontal;
      look->rotationY = vertical;
      // vertical already contains recoilY from third person; keeping the recoil would count it
      // twice.
      look->horizontalDelta = look->recoilX = look->recoilY = 0;
      look->originalRotation = look->rotationQuat = look->yQuaternion = Quaternion::identity();
    }
    if (WeaponSway* sway = SwayComponent.get()) {
      sway->setEnabled(true);
      sway->localRaise = sway->localSide = 0;
    }
    if (VisibleBody* body = BodyComponent.get()) {
      if (Renderer* r = body->fpBodyMesh.get()) r->setEnabled(true);
      if (Renderer* r = body->shadowBodyMesh.get())
        r->shadowCastingMode = ShadowCastingMode::ShadowsOnly;
      if (Renderer* r = body->weaponMesh.get())
        r->shadowCastingMode = ShadowCastingMode::ShadowsOnly;
    }
    tpState = false;
  }
  // 7.2 place
  if (pivot) pivot->setPosition(camPos);
  // Set after the pivot, so this transform ends at camPos even when moving the pivot carries it
  // along.
  myTransform->setPosition(camPos);
  if (look) look->thirdPerson = false;
  // 7.3 roll return
  float timeScale = Time::timeScale();
  if (Time::timeSinceLevelLoad() < 1)
    returnSpeedAmt = 32;
  else if (aim)
    returnSpeedAmt = viewUnderwater ? aim->swimRollReturnSpeed : aim->rollReturnSpeed;
  // 7.4 roll factors
  if (aim) {
    if (move->sprintActive) {
      rollAmt = aim->sprintStrafeRoll;
      // Zero at normal speed. At half speed it is -500 times bulletTimeLookRoll here, and -250
      // times when walking.
      lookRollAmt = (1 - timeScale) * -1000 * aim->bulletTimeLookRoll;
    } else {
      rollAmt = aim->walkStrafeRoll;
      if (viewUnderwater)
        lookRollAmt = aim->swimLookRoll * -100;
      else if (timeScale < 1)
        lookRollAmt = (1 - timeScale) * -500 * aim->bulletTimeLookRoll;
      else
        lookRollAmt = aim->lookRoll * -100;
    }
  }
  // 7.5 roll back to level
  myTransform->setLocalRotation(
      Quaternion::Slerp(myTransform->localRotation(), Quaternion::identity(), dt * returnSpeedAmt));
  // 7.6 bob, camera animation and roll
  Vector3 e = mainCameraTransform ? mainCameraTransform->localEulerAngles() : Vector3{};
  float p = aim ? aim->perlinHeight : 0;
  float ax = aim ? std::max(1.0f, aim->cameraBobPerlin.x) : 1;
  float ay = aim ? std::max(1.0f, aim->cameraBobPerlin.y) : 1;
  float az = aim ? std::max(1.0f, aim->cameraBobPerlin.z) : 1;
  float side = aim ? aim->side : 0;
  float x = e.x - p * ax * bobAngles.x + CameraPitchAmt * dt * 75;
  float y = e.y + p * ay * bobAngles.y + CameraYawAmt * dt * 75;
  // Roll is added in the same proportion, dt * returnSpeedAmt, as the Slerp above removes it. When
  // mainCameraTransform is this transform, a steady leanAmt of 1 therefore settles at 3 degrees of
  // roll, whatever the frame rate.
  float z = e.z - p * az * bobAngles.z + CameraRollAmt * dt * 75 -
            3 * move->leanAmt * dt * returnSpeedAmt - move->inputX * rollAmt * dt * returnSpeedAmt -
            side * lookRollAmt * dt * returnSpeedAmt;
  tempCamAngles = Quaternion::Euler(x, y, z);
  myTransform->setLocalRotation(tempCamAngles);
}

void CameraControl::ThirdPerson(float now, float sdt) {
  SmoothMouseLook* look = LookComponent.get();
  Transform* pivot = Pivot();
  FPSWalker* move = MovementComponent.get();
  Transform* player = playerObjTransform.get();
  InputControl* in = InputComponent.get();
  // 8.1 entering
  if (!tpState) {
    if (look) {
      look->lastMovedTime = now;
      if (pivot) look->rotationX = pivot->eulerAngles().y;
    }
    camRotation = pivot ? pivot->rotation() : myTransform->rotation();
    currentDistance = 0;
    zoomDistance = maxZoom * 0.5f;
    smoothedDistance = tpModeSwitchZoomDist - (move->sprintActive ? 1.0f : 0.2f);
    if (WeaponSway* sway = SwayComponent.get()) sway->setEnabled(false);
    tpState = true;
  }
  // 8.2
  if (GameObject* w = weaponObj.get()) w->transform()->setRotation(myTransform->rotation());
  if (look) look->thirdPerson = true;
  // 8.3
  if (look) {
    horizontal = look->rotationX;
    vertical = ClampAngle(look->rotationY + look->recoilY, verticalMin, verticalMax);
  }
  horizontal = ClampAngle(horizontal, -360, 360);
  // 8.4 - 8.7
  smoothedDistance = Mathf::Lerp(smoothedDistance, zoomDistance, sdt * 9);
  targetPos2 = camPos + player->up() * offsetAmt.y * 1.25f;
  float timeScale = Time::timeScale();
  // The smoothed frame time shrinks with the time scale, and the division undoes that. At 60
  // frames per second the factor is 0.35, both at normal speed (1/60 * 21) and at half speed
  // (1/120 * 21 / 0.5).
  camRotation = Quaternion::Slerp(camRotation, Quaternion::Euler(-vertical, horizontal, 0),
                                  sdt * 0.35f * 60 / timeScale);
  // Avoids a division by zero; direction then keeps its last value. Dividing by the distance here
  // cancels out when the camera is placed, so with no obstacle the sideways shift stays
  // offsetAmt.x at any zoom.
  if (smoothedDistance != 0)
    direction = camRotation * Vector3{-offsetAmt.x / smoothedDistance, 0, -1};
  // 8.8 distance
  if (tpSwitching) {
    offsetAmt.x = Mathf::Lerp(offsetAmt.x, 0, sdt * 6);
    offsetAmt.y = Mathf::Lerp(offsetAmt.y, fpZoomHeadHeight, sdt * 6);
    zoomDistance = tpModeSwitchZoomDist;
    currentDistance =
        Mathf::SmoothDamp(currentDistance, 0, distanceVelocity, 0.075f, Mathf::Infinity, sdt);
    // Easing only approaches the switch distance, so a margin of 0.2 ends the move. Clearing
    // thirdPersonActive makes the next frame run FirstPerson and its return steps.
    if (smoothedDistance < tpModeSwitchZoomDist + 0.2f) {
      smoothedDistance = targetDistance = currentDistance = zoomDistance = 0;
      targetPos2 = camPos + player->up() * offsetAmt.y * (move->capsuleHeight * 0.5f);
      thirdPersonActive = tpSwitching = false;
    }
  } else {
    targetDistance = AdjustLineOfSight(targetPos2, direction);
    float smoothed = Mathf::SmoothDamp(currentDistance, targetDistance, distanceVelocity, 0.15f,
                                       Mathf::Infinity, sdt);
    // Limits how far the camera may lag behind an obstacle: for a target of -2 and a smoothed -1
    // the result is -1.5. Moving back out has no such limit and stays gradual.
    currentDistance = std::min(targetDistance + 0.5f, smoothed);
    offsetAmt = Vector2::Lerp(offsetAmt, offset, sdt * 6);
    zoomDistance =
        Mathf::Clamp(zoomDistance - 5 * Input::GetAxis("Mouse ScrollWheel"), minZoom, maxZoom);
  }
  // 8.9 orientation
  FPSPlayer* pc = PlayerComponent.get();
  bool acts = in && (in->moveX != 0 || in->moveY != 0 || in->fireHold || in->grenadeHold);
  acts = acts || (pc && (pc->offhandThrowActive || pc->zoomed));
  // Whichever transform is chosen here gets the final position: the pivot while the player acts,
  // otherwise this one.
  Transform* placed = myTransform.get();
  if (!rotating && acts) {
    if (!angleState) {
      // After walking during an orbit, the look returns to the pivot's heading instead of adopting
      // the orbit's. It must be read before the pivot is turned below.
      if (rotated && look && pivot) {
        look->rotationX = pivot->eulerAngles().y;
        rotated = false;
      }
      if (pivot) {
        // Lines this transform up with the pivot once, so no orbit offset remains when the pivot
        // takes over.
        myTransform->setPosition(pivot->position());
        myTransform->setRotation(pivot->rotation());
      }
      if (VisibleBody* body = BodyComponent.get()) body->camSwitchTime = now;
      angleState = true;
    }
    idleRotating = false;
    if (look) look->idleRotate = false;
    if (pivot) {
      pivot->setRotation(camRotation);
      placed = pivot;
    }
  } else {
    if (angleState) {
      // The pivot takes the camera's rotation once and is then left alone while this transform
      // orbits.
      if (pivot) pivot->setRotation(myTransform->rotation());
      angleState = false;
    }
    if (rotating && in && (in->moveX != 0 || in->moveY != 0)) {
      rotated = true;
      idleRotating = false;
    } else {
      idleRotating = true;
    }
    if (look) look->idleRotate = true;
    myTransform->setRotation(camRotation);
  }
  // 8.10
  placed->setPosition(camPos + direction * (currentDistance + smoothedDistance) +
                      player->up() * offsetAmt.y);
  // 8.11
  if (!move->moving)
    if (Ironsights* aim = AimingComponent.get()) aim->side = aim->raise = 0;
}

void CameraControl::Landing(float now, float dt) {
  FPSWalker* move = MovementComponent.get();
  // Measured before landStartTime can change, so a touchdown takes effect from the next frame.
  landElapsedTime = now - landStartTime;
  if (move->fallingDistance < 1.25f && !move->jumping) {
    if (!landState) {
      landStartTime = now;
      landState = true;
    }
  } else if (landState && landElapsedTime >= landTime) {
    landState = false;
  }
  if (landElapsedTime < landTime) {
    // Down for the first half, up for the second: with landTime 0.4 and landAmt 10 it falls to
    // about -2 and returns to about 0. The reset afterwards removes what uneven frames leave over.
    if (landElapsedTime <= landTime * 0.5f)
      landValue -= landAmt * dt;
    else
      landValue += landAmt * dt;
  } else {
    landValue = 0;
  }
  bool zoomed = PlayerComponent && PlayerComponent->zoomed;
  // Zooming halves the dip.
  gunDown = landValue / (zoomed ? 192.0f : 96.0f);
  if (Ironsights* aim = AimingComponent.get())
    aim->jumpAmt = now > movingTime + 0.75f ? gunDown : 0;
}

void RegisterCameraControlTypes() { Register<CameraControl>(); }

}  // namespace cm
