/*
 * Throws pooled grenades, one per press of the fire button. Update detects the press and calls
 * Throw, which can also be called directly; Throw checks stock and timing, spawns the grenade,
 * launches it, lights its fuse and only then books the throw.
 */
#include "packages/onfoot/GrenadeWeapon.h"

#include <algorithm>

#include "packages/onfoot/InputControl.h"
#include "packages/onfoot/ObjectPool.h"
#include "packages/onfoot/Props.h"
#include "platform/log.h"
#include "platform/physics.h"

namespace cm {

void GrenadeWeapon::Update() {
  InputControl* in = GetComponentInParent<InputControl>();
  const bool held = in && in->fireHold;
  // One throw per press: holding the button does not empty the belt.
  if (held && !fireWasHeld_) Throw();
  // Updated even when Throw refuses, so a press made too early is not retried while the button
  // stays down.
  fireWasHeld_ = held;
}

GameObject* GrenadeWeapon::Throw() {
  const float now = Time::time();
  // With throwSeconds 0.6, a throw at 10.0 blocks others until 10.6.
  if (grenades <= 0 || now < lastThrowTime + throwSeconds) return nullptr;
  ObjectPool* from = pool ? pool.get() : FindObjectOfType<ObjectPool>();
  if (!from) {
    log::Errorf("GrenadeWeapon '{}': no object pool to take a grenade from", gameObject()->Path());
    return nullptr;
  }
  Transform* view = aimFrom ? aimFrom.get() : transform();
  const Vector3 forward = view->forward();
  GameObject* grenade =
      from->Spawn(poolSlot, view->position() + forward * spawnDistance, view->rotation());
  if (!grenade) return nullptr;  // the pool said why
  if (auto* body = grenade->GetComponent<Rigidbody>()) {
    body->setVelocity(forward * throwSpeed + Vector3{0, throwLift, 0});
    body->setAngularVelocity({});
    body->WakeUp();
    // Not stopped by the thrower's own body on its way out.
    if (auto* own = grenade->GetComponent<Collider>())
      if (Transform* root = transform()->root())
        for (Collider* c : root->gameObject()->GetComponentsInChildren<Collider>())
          if (!c->isTrigger) Physics::IgnoreCollision(own, c);
  }
  if (auto* fuse = grenade->GetComponent<GrenadeObject>()) {
    fuse->Light();
  } else {
    log::Warnf("GrenadeWeapon '{}': '{}' has no GrenadeObject; it will not go off by itself",
               gameObject()->Path(), grenade->Path());
  }
  // Counted only after a successful spawn: a failed throw costs no grenade and starts no wait.
  --grenades;
  ++thrown;
  lastThrowTime = now;
  log::Infof("grenade: '{}' thrown ({} left)", gameObject()->Path(), grenades);
  return grenade;
}

void GrenadeWeapon::AddGrenades(int32_t count) {
  if (count <= 0) return;
  // With 5 carried and a limit of 6, adding 3 gives 6.
  grenades = std::min(maxGrenades, grenades + count);
}

}  // namespace cm
