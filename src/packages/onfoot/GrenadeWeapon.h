#pragma once
// The player's grenades (package weapon number 4): not a firing weapon but
// a throw. A throw takes a grenade from the object pool (slot `poolSlot`),
// places it in front of the view, sends it off along the view with a lift,
// and lights its fuse (GrenadeObject); the grenade's own explosive does the
// rest when the fuse burns down.
//
// Two ways to throw: with the grenades in hand (the weapon manager switched
// to number 4), the fire button throws; with another weapon in hand, the
// grenade key throws with the off hand (WeaponManager::SelectWeapon with
// an off-hand throw), and the weapon in hand stays there.
#include <cstdint>

#include "packages/onfoot/ObjectPool.h"
#include "platform/engine.h"

namespace cm {

class GrenadeWeapon : public Component {
  CM_COMPONENT(GrenadeWeapon, Component)
 public:
  // --- scene data
  int32_t grenades = 3;        // grenades carried
  int32_t maxGrenades = 6;     // most grenades carried
  int32_t poolSlot = 1;        // object-pool slot of the thrown grenade
  Ref<ObjectPool> pool;        // none: the scene's object pool
  float throwSpeed = 14;       // m/s along the view
  float throwLift = 3;         // m/s upwards on top
  float spawnDistance = 0.8f;  // metres in front of the view
  float throwSeconds = 0.6f;   // seconds one throw takes (none starts meanwhile)
  Ref<Transform> aimFrom;      // the camera; none: this object

  // --- run-time state
  int32_t thrown = 0;         // grenades thrown so far
  float lastThrowTime = -16;  // when the last one left the hand

  // The fire button while the grenades are in hand.
  void Update() override;
  // One throw now, if a grenade is left and the last throw is over; the
  // grenade thrown, or null.
  GameObject* Throw();
  // Adds grenades, up to maxGrenades.
  void AddGrenades(int32_t count);

  static void Reflect(Reflector<GrenadeWeapon>& r) {
    r.CM_FIELD(grenades)
        .CM_FIELD(maxGrenades)
        .CM_FIELD(poolSlot, "object-pool slot")
        .CM_FIELD(pool)
        .CM_FIELD(throwSpeed, "m/s")
        .CM_FIELD(throwLift, "m/s")
        .CM_FIELD(spawnDistance, "metres")
        .CM_FIELD(throwSeconds, "seconds")
        .CM_FIELD(aimFrom)
        .property("thrown", [](const GrenadeWeapon& g) { return g.thrown; })
        .method("Throw", &GrenadeWeapon::ThrowByName)
        .CM_METHOD(AddGrenades);
  }

 private:
  void ThrowByName() { Throw(); }
  bool fireWasHeld_ = false;
};

}  // namespace cm
