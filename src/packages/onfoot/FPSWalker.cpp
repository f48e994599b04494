/*
 * Turns input into the motion of a physics body. Update settles the stance, jump, lean and the
 * carried object's place; FixedUpdate casts for ground and sets the horizontal velocity from the
 * state Update left. In return, grounded from the last physics step decides whether Update allows
 * sprinting and jumping.
 */
#include "packages/onfoot/FPSWalker.h"

#include <cmath>

#include "packages/onfoot/InputControl.h"
#include "packages/onfoot/SmoothMouseLook.h"

namespace cm {

void FPSWalker::Start() {
  if (!input) input = GetComponent<InputControl>();
  if (!capsule) capsule = GetComponent<CapsuleCollider>();
  if (!body) body = GetComponent<Rigidbody>();
  if (!mainObj) mainObj = gameObject();
  if (!look) look = FindObjectOfType<SmoothMouseLook>();
  // Collider and capsuleHeight must start equal, since Update writes the collider only when the
  // wanted height differs from capsuleHeight.
  if (CapsuleCollider* c = capsule.get()) c->height = standingHeight;
  capsuleHeight = standingHeight;
  airStartY_ = transform()->position().y;
}

void FPSWalker::Update() {
  InputControl* in = input.get();
  if (!in) return;
  inputX = in->moveX;
  inputY = in->moveY;
  moving = inputX != 0 || inputY != 0;
  if (in->crouchPress) crouched = !crouched;
  sprintActive = in->sprintHold && inputY > 0 && !crouched && grounded;
  if (in->jumpPress && grounded && !crouched) {
    jumping = true;
    if (Rigidbody* b = body.get()) {
      Vector3 v = b->velocity();
      b->setVelocity({v.x, jumpSpeed, v.z});
    }
  }
  // Leaning: the pivot slides sideways; standing still only.
  float wanted = in->leanLeftHold ? -1.0f : (in->leanRightHold ? 1.0f : 0.0f);
  if (moving && sprintActive) wanted = 0;
  // At leanSpeed 4 a full lean from upright takes 0.25 s.
  leanAmt = Mathf::MoveTowards(leanAmt, wanted, leanSpeed * Time::deltaTime());
  leanPos = leanAmt * leanDistance;
  if (GameObject* pivot = leanObj.get()) {
    Vector3 p = pivot->transform()->localPosition();
    pivot->transform()->setLocalPosition({leanPos, p.y, p.z});
  }
  float height = crouched ? crouchHeight : standingHeight;
  if (height != capsuleHeight) {
    capsuleHeight = height;
    if (CapsuleCollider* c = capsule.get()) c->height = height;
  }
  if (GameObject* carried = carriedObject.get()) {
    carried->transform()->setPosition(transform()->position() + transform()->forward() * 1.2f +
                                      Vector3{0, 0.5f, 0});
  }
}

void FPSWalker::FixedUpdate() {
  Rigidbody* b = body.get();
  if (!b) return;
  Vector3 pos = transform()->position();
  float half = capsuleHeight * 0.5f;
  Vector3 centre = pos + (capsule ? capsule->center : Vector3{});
  grounded = Physics::Raycast(centre, Vector3::down(), half + groundMargin, groundMask);
  Vector3 v = b->velocity();
  // Just after take-off the ray still reaches the ground, so a rising body must not count as
  // landed.
  if (grounded && v.y <= 0.01f) {
    jumping = false;
    fallingDistance = 0;
    airStartY_ = pos.y;
  } else {
    fallingDistance = std::max(0.0f, airStartY_ - pos.y);
    // Raising the start to the highest point counts only the drop: a peak at 3 and a height of 1
    // give 2.
    if (pos.y > airStartY_) airStartY_ = pos.y;
  }
  float speed = crouched ? crouchSpeed : (sprintActive ? sprintSpeed : walkSpeed);
  float yaw = look ? look->rotationX : transform()->eulerAngles().y;
  Vector3 wish{inputX, 0, inputY};
  // Diagonal input (1, 1) would be about 1.41 times faster; shorter input keeps its length, so a
  // half-tilted stick walks slowly.
  if (wish.sqrMagnitude() > 1) wish = wish.normalized();
  Vector3 move = Quaternion::Euler(0, yaw, 0) * wish * speed;
  b->setVelocity({move.x, v.y, move.z});
}

void FPSWalker::Carry(GameObject* object) {
  if (!object) return;
  carriedObject = object;
}

void FPSWalker::Drop() {
  if (!carriedObject) return;
  carriedObject = nullptr;
  dropTime = Time::time();
}

}  // namespace cm
