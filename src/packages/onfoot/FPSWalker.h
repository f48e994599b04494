#pragma once
// The on-foot player's movement on a Bullet body: walking, sprinting,
// crouching, leaning, jumping, and carrying one object.
//
// Each fixed step:
//   1. grounded = a ray from the capsule's centre down reaches the ground
//      within half the capsule height + groundMargin;
//   2. the wanted horizontal velocity is the input turned by the look's yaw,
//      times walkSpeed, sprintSpeed (sprint held, moving forwards, not
//      crouched) or crouchSpeed;
//   3. the body keeps its vertical velocity (gravity); a jump press while
//      grounded sets it to jumpSpeed;
//   4. crouching shrinks the capsule to crouchHeight (standing back up when
//      the crouch key is pressed again);
//   5. leaning moves the lean pivot sideways by leanAmt × leanDistance.
// `fallingDistance` grows while airborne and is 0 on the ground.
#include "platform/engine.h"
#include "platform/physics.h"

namespace cm {

class InputControl;
class SmoothMouseLook;

class FPSWalker : public Component {
  CM_COMPONENT(FPSWalker, Component)
 public:
  // --- scene data
  float walkSpeed = 4;                       // m/s
  float sprintSpeed = 7.5f;                  // m/s
  float crouchSpeed = 2;                     // m/s
  float jumpSpeed = 5;                       // m/s upwards at take-off
  float standingHeight = 2;                  // m, capsule height standing
  float crouchHeight = 1.2f;                 // m, capsule height crouched
  float leanDistance = 0.6f;                 // m, lean pivot offset at full lean
  float leanSpeed = 4;                       // 1/s
  float groundMargin = 0.15f;                // m
  int groundMask = ~((1 << 2) | (1 << 11));  // layers that are ground (not the player's own)
  Ref<InputControl> input;
  Ref<SmoothMouseLook> look;     // yaw of the walking direction
  Ref<CapsuleCollider> capsule;  // the body capsule
  Ref<Rigidbody> body;
  Ref<GameObject> leanObj;         // the lean pivot, a child of the player
  Ref<Collider> leanCol;           // collider on the lean pivot
  Ref<GameObject> mainObj;         // the player's root object
  Ref<GameObject> visibleBodyObj;  // carries the visible body

  // --- run-time state
  float capsuleHeight = 2;  // current capsule height
  float leanAmt = 0;        // -1 (left) .. 1 (right)
  float leanPos = 0;        // metres of the lean pivot's sideways offset
  bool sprintActive = false;
  bool moving = false;
  bool crouched = false;
  bool grounded = false;
  bool jumping = false;
  float inputX = 0, inputY = 0;  // this frame's move input
  float fallingDistance = 0;     // metres fallen since leaving the ground
  Ref<GameObject> carriedObject;
  float dropTime = -16;  // when a carried object was last dropped

  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  // Picks `object` up (it follows the player) / drops the carried one.
  void Carry(GameObject* object);
  void Drop();

  static void Reflect(Reflector<FPSWalker>& r) {
    r.CM_FIELD(walkSpeed, "m/s")
        .CM_FIELD(sprintSpeed, "m/s")
        .CM_FIELD(crouchSpeed, "m/s")
        .CM_FIELD(jumpSpeed, "m/s")
        .CM_FIELD(standingHeight, "m")
        .CM_FIELD(crouchHeight, "m")
        .CM_FIELD(leanDistance, "m")
        .CM_FIELD(leanSpeed, "1/s")
        .CM_FIELD(groundMargin, "m")
        .CM_FIELD(groundMask, "layer mask")
        .CM_FIELD(input)
        .CM_FIELD(look)
        .CM_FIELD(capsule)
        .CM_FIELD(body)
        .CM_FIELD(leanObj)
        .CM_FIELD(leanCol)
        .CM_FIELD(mainObj)
        .CM_FIELD(visibleBodyObj)
        .property("sprintActive", [](const FPSWalker& w) { return w.sprintActive; })
        .property("crouched", [](const FPSWalker& w) { return w.crouched; })
        .property("grounded", [](const FPSWalker& w) { return w.grounded; })
        .property("leanAmt", [](const FPSWalker& w) { return w.leanAmt; })
        .property("dropTime", [](const FPSWalker& w) { return w.dropTime; })
        .CM_METHOD(Drop);
  }

 private:
  float airStartY_ = 0;
};

}  // namespace cm
