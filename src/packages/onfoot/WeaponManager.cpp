/*
 * Decides which weapon object is switched on and runs the timed switches and off-hand grenade
 * throws. Update turns key presses into SelectWeapon coroutines; these end in Show, the one place
 * that changes `currentWeapon`, or go to OffhandThrow, which leaves the weapon in hand alone.
 * Weapon numbers are indices into `weaponOrder`, and 0 means empty hands. Waiting switches are
 * told apart by `switchSerial_`, so that only the latest one takes effect.
 */
#include "packages/onfoot/WeaponManager.h"

#include "packages/onfoot/FPSPlayer.h"
#include "packages/onfoot/GrenadeWeapon.h"
#include "packages/onfoot/InputControl.h"
#include "packages/onfoot/WeaponBehavior.h"
#include "platform/log.h"

namespace cm {

// --- WeaponManager -----------------------------------------------------------------

bool WeaponManager::HasWeapon(int32_t weaponNumber) const {
  // Empty hands can be chosen even when the list has no entry 0.
  if (weaponNumber == 0) return true;
  return weaponNumber > 0 && size_t(weaponNumber) < weaponOrder.size() &&
         weaponOrder[size_t(weaponNumber)].get() != nullptr;
}

void WeaponManager::Show(int32_t weaponNumber) {
  // Every other entry is switched off in the same pass, so no two entries with different objects
  // stay on together.
  for (size_t i = 0; i < weaponOrder.size(); ++i)
    if (GameObject* w = weaponOrder[i].get()) w->SetActive(int32_t(i) == weaponNumber);
  currentWeapon = weaponNumber;
}

void WeaponManager::Start() {
  if (!HasWeapon(firstWeapon)) {
    log::Warnf("WeaponManager '{}': first weapon {} does not exist, starting with no weapon",
               gameObject()->Path(), firstWeapon);
    Show(0);
    return;
  }
  Show(firstWeapon);
}

void WeaponManager::SetWeapon(int32_t weaponNumber) {
  if (!HasWeapon(weaponNumber)) {
    log::Warnf("WeaponManager '{}': no weapon {}", gameObject()->Path(), weaponNumber);
    return;
  }
  // A new serial makes any SelectWeapon still waiting give up, so it cannot replace this weapon
  // later.
  ++switchSerial_;
  switching = false;
  Show(weaponNumber);
}

Routine WeaponManager::SelectWeapon(int32_t weaponNumber, bool isOffhandThrow) {
  if (isOffhandThrow) {
    // Awaited, so a caller waiting on SelectWeapon resumes only once the throw is over.
    co_await StartCoroutine(OffhandThrow(weaponNumber));
    co_return;
  }
  if (!HasWeapon(weaponNumber)) {
    log::Warnf("WeaponManager '{}': no weapon {}", gameObject()->Path(), weaponNumber);
    co_return;
  }
  // The routine may run on another component; the manager can die meanwhile.
  Ref<WeaponManager> self(this);
  // If a switch to 2 takes serial 5 and one to 3 then takes 6, the first wakes, sees 6 and leaves
  // without touching `switching`, which now belongs to the second.
  const uint32_t serial = ++switchSerial_;
  switching = true;
  // The delay is for putting a weapon away: from empty hands, or to the weapon already held, the
  // change is immediate. During the wait the old weapon stays shown.
  const bool inHand = currentWeapon != 0 && currentWeapon != weaponNumber &&
                      HasWeapon(currentWeapon) && switchTime > 0;
  if (inHand) {
    co_await WaitForSeconds(switchTime);
    if (!self || switchSerial_ != serial) co_return;  // gone, or a newer switch took over
  }
  switching = false;
  Show(weaponNumber);
}

Routine WeaponManager::OffhandThrow(int32_t weaponNumber) {
  GrenadeWeapon* grenades = Grenades(weaponNumber);
  if (offhandThrowing) {
    log::Warnf("WeaponManager '{}': a throw is under way; weapon {} not thrown",
               gameObject()->Path(), weaponNumber);
    co_return;
  }
  if (!grenades) {
    log::Warnf("WeaponManager '{}': weapon {} cannot be thrown with the off hand",
               gameObject()->Path(), weaponNumber);
    co_return;
  }
  if (grenades->grenades <= 0) {
    log::Warnf("WeaponManager '{}': no grenade left", gameObject()->Path());
    co_return;
  }
  // Thrown before the flags are set, so a refused throw leaves nothing to undo.
  if (!grenades->Throw()) co_return;  // the last throw of the grenades themselves is not over
  // The routine may run on another component; the manager can die meanwhile.
  Ref<WeaponManager> self(this);
  Ref<FPSPlayer> player(GetComponentInParent<FPSPlayer>());
  offhandThrowing = true;
  if (player) player->offhandThrowActive = true;
  co_await WaitForSeconds(grenades->throwSeconds);
  // Nothing of this object may be touched after the wait until `self` is known to exist; the
  // player is checked separately for the same reason.
  if (!self) co_return;
  offhandThrowing = false;
  if (player) player->offhandThrowActive = false;
}

GrenadeWeapon* WeaponManager::Grenades(int32_t weaponNumber) const {
  if (weaponNumber <= 0 || size_t(weaponNumber) >= weaponOrder.size()) return nullptr;
  GameObject* w = weaponOrder[size_t(weaponNumber)].get();
  // The search has to include inactive objects, because the grenades are switched off while
  // another weapon is in hand.
  return w ? w->GetComponentInChildren<GrenadeWeapon>(true) : nullptr;
}

void WeaponManager::Update() {
  // Indexed by the selection key: keys 1 to 3 pick weapons 1 to 3, and key 4 picks weapon 5. Entry
  // 0 only fills the place, as the range check below lets 1 to 4 through.
  static constexpr int32_t kKeyWeapons[] = {0, 1, 2, 3, 5};
  InputControl* in = GetComponentInParent<InputControl>();
  if (!in) return;
  // The grenade key throws with the off hand; with the grenades in hand the
  // fire button throws them instead.
  if (in->grenadePress && currentWeapon != kGrenadeNumber && !offhandThrowing &&
      HasWeapon(kGrenadeNumber))
    StartCoroutine(SelectWeapon(kGrenadeNumber, true));
  if (in->selectWeapon < 1 || in->selectWeapon > 4) return;
  int32_t number = kKeyWeapons[in->selectWeapon];
  if (number != currentWeapon && HasWeapon(number)) StartCoroutine(SelectWeapon(number, false));
}

WeaponBehavior* WeaponManager::CurrentWeaponBehavior() const {
  // Null for empty hands as well as for a weapon without a WeaponBehavior, so callers must check
  // the result.
  if (currentWeapon <= 0 || size_t(currentWeapon) >= weaponOrder.size()) return nullptr;
  GameObject* w = weaponOrder[size_t(currentWeapon)].get();
  return w ? w->GetComponentInChildren<WeaponBehavior>() : nullptr;
}

}  // namespace cm
