#pragma once
// One firing weapon of the on-foot player (gun, shotgun, AK-47, knife).
//
// Fire (while `fireHeld` on the input, or FireOnce from code):
//   1. refused while reloading, while the last shot is younger than
//      fireRate, or (not melee) with an empty magazine;
//   2. `shootStartTime` = now when a burst starts (the first shot after the
//      trigger was released); `lastFireTime` = now; one round used;
//   3. `pellets` rays from the camera along its forward axis with spread,
//      each dealing `damage` (melee: one ray of `range`) to what it hits:
//      body parts multiply it by their own factor;
//   4. muzzle flash on for `flashSeconds`, the fire sound, recoil on the look.
// Reload moves rounds from `ammo` into the magazine after `reloadSeconds`.
#include <cstdint>

#include "platform/audio.h"
#include "platform/engine.h"

namespace cm {

class WeaponBehavior : public Component {
  CM_COMPONENT(WeaponBehavior, Component)
 public:
  // --- scene data
  int32_t weaponNumber = 1;    // package weapon number
  float damage = 25;           // per ray
  float range = 150;           // metres
  float fireRate = 0.25f;      // seconds between shots
  int32_t pellets = 1;         // rays per shot
  float spreadDegrees = 0.5f;  // cone of the rays
  int32_t magazineSize = 12;   // rounds per magazine
  int32_t bulletsLeft = 12;    // rounds in the magazine
  int32_t ammo = 60;           // spare rounds
  int32_t maxAmmo = 180;       // most spare rounds
  float reloadSeconds = 1.4f;
  bool silentShots = false;     // shots make no sound that enemies hear
  bool meleeSwing = false;      // a knife: no ammunition, short reach
  float recoil = 2;             // degrees of vertical kick per shot
  int hitMask = ~(1 << 2);      // layers the rays stop on
  Ref<GameObject> muzzleFlash;  // shown briefly per shot
  float flashSeconds = 0.05f;
  const AudioClip* fireSound = nullptr;
  Ref<Transform> aimFrom;  // the camera; none: this object

  // --- run-time state
  float shootStartTime = -16;  // when the current burst started
  float lastFireTime = -16;    // when the last shot went out
  bool reloading = false;
  int32_t shotsFired = 0;
  int32_t hits = 0;

  void Update() override;
  // One shot now, if allowed (step 1); true when it went out.
  bool FireOnce();
  void Reload();
  // Adds spare rounds (an ammunition pickup), up to maxAmmo.
  void AddAmmo(int32_t rounds);

  static void Reflect(Reflector<WeaponBehavior>& r) {
    r.CM_FIELD(weaponNumber, "package weapon number")
        .CM_FIELD(damage)
        .CM_FIELD(range, "metres")
        .CM_FIELD(fireRate, "seconds")
        .CM_FIELD(pellets)
        .CM_FIELD(spreadDegrees, "degrees")
        .CM_FIELD(magazineSize)
        .CM_FIELD(bulletsLeft)
        .CM_FIELD(ammo)
        .CM_FIELD(maxAmmo)
        .CM_FIELD(reloadSeconds, "seconds")
        .CM_FIELD(silentShots)
        .CM_FIELD(meleeSwing)
        .CM_FIELD(recoil, "degrees")
        .CM_FIELD(hitMask, "layer mask")
        .CM_FIELD(muzzleFlash)
        .CM_FIELD(flashSeconds, "seconds")
        .CM_FIELD(fireSound)
        .CM_FIELD(aimFrom)
        .property("shootStartTime", [](const WeaponBehavior& w) { return w.shootStartTime; })
        .property("lastFireTime", [](const WeaponBehavior& w) { return w.lastFireTime; })
        .property("reloading", [](const WeaponBehavior& w) { return w.reloading; })
        .property("shotsFired", [](const WeaponBehavior& w) { return w.shotsFired; })
        .property("hits", [](const WeaponBehavior& w) { return w.hits; })
        .method("Fire", &WeaponBehavior::FireByName)
        .CM_METHOD(Reload)
        .CM_METHOD(AddAmmo);
  }

 private:
  void FireByName() { FireOnce(); }
  Routine ReloadRoutine();
  Routine Flash();
  bool triggerWasHeld_ = false;
};

}  // namespace cm
