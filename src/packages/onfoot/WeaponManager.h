#pragma once
// The player's weapon manager: which weapon object is in hand, and the timed
// switch between them.
#include <cstdint>
#include <vector>

#include "platform/engine.h"

namespace cm {

class GrenadeWeapon;
class WeaponBehavior;

// The player's weapons by package number: entry n of `weaponOrder` is the
// object of weapon n; number 0 is "no weapon" (its entry, when set, is the
// empty-handed object). Exactly the selected weapon's object is active.
//
// A timed switch (SelectWeapon):
//   1. the weapon in hand, if any, is put away for `switchTime` seconds of
//      game time, then hidden;
//   2. the new weapon is shown and becomes `currentWeapon`.
// A newer switch supersedes one still waiting; a number without a weapon is
// refused with a warning and changes nothing.
//
// An off-hand throw (SelectWeapon(n, true), the grenade key): the weapon in
// hand stays in hand and shown; weapon n (a GrenadeWeapon) throws one
// grenade, and `offhandThrowing` (and the player's offhandThrowActive) hold
// for its throwSeconds. Refused with a warning while a throw is under way,
// when n carries no GrenadeWeapon, or when no grenade is left.
class WeaponManager : public Component {
  CM_COMPONENT(WeaponManager, Component)
 public:
  // --- scene data
  std::vector<Ref<GameObject>> weaponOrder;  // weapon objects by package number
  int32_t firstWeapon = 0;                   // number selected when the manager starts
  float switchTime = 0.5f;                   // seconds to put the weapon in hand away

  // The package number of the grenades.
  static constexpr int32_t kGrenadeNumber = 4;

  // --- run-time state
  int32_t currentWeapon = 0;     // number of the weapon in hand
  bool switching = false;        // a timed switch is waiting
  bool offhandThrowing = false;  // an off-hand throw is under way

  // Shows firstWeapon at once.
  void Start() override;
  // The player's number keys: 1 knife, 2 pistol, 3 shotgun, 4 AK-47; the
  // grenade key: an off-hand throw of weapon kGrenadeNumber.
  void Update() override;

  // The timed switch to weapon `weaponNumber`. Start it on any component:
  // `StartCoroutine(manager->SelectWeapon(n, false))`; it stays safe if the
  // manager is destroyed meanwhile. With `isOffhandThrow`, an off-hand
  // throw of weapon `weaponNumber` instead (above).
  Routine SelectWeapon(int32_t weaponNumber, bool isOffhandThrow = false);
  // Shows weapon `weaponNumber` at once, cancelling any waiting switch.
  void SetWeapon(int32_t weaponNumber);
  // True when `weaponNumber` names a weapon of this manager (0 always does).
  bool HasWeapon(int32_t weaponNumber) const;
  // The weapon component of the weapon in hand, or null (no weapon, or the
  // object in hand is not a firing weapon).
  WeaponBehavior* CurrentWeaponBehavior() const;
  // The grenades of weapon `weaponNumber`, or null.
  GrenadeWeapon* Grenades(int32_t weaponNumber = kGrenadeNumber) const;

  static void Reflect(Reflector<WeaponManager>& r) {
    r.CM_FIELD(weaponOrder)
        .CM_FIELD(firstWeapon, "package weapon number")
        .CM_FIELD(switchTime, "seconds")
        .property("currentWeapon", [](const WeaponManager& m) { return m.currentWeapon; })
        .property("switching", [](const WeaponManager& m) { return m.switching; })
        .property("offhandThrowing", [](const WeaponManager& m) { return m.offhandThrowing; })
        .CM_METHOD(SetWeapon);
  }

 private:
  void Show(int32_t weaponNumber);
  Routine OffhandThrow(int32_t weaponNumber);
  uint32_t switchSerial_ = 0;  // the newest switch; older ones end without acting
};

}  // namespace cm
