/*
 * Gives ammunition to the player who touches the trigger, and stays in place if no weapon can be
 * found.
 */
#include "combat/AmmoPickup.h"

#include "packages/onfoot/onfoot.h"
#include "platform/log.h"

namespace cm {

void AmmoPickup::OnTriggerEnter(Collider* other) {
  if (collected || !other || !other->CompareTag("Player")) return;
  FPSPlayer* player = other->GetComponentInParent<FPSPlayer>();
  WeaponManager* weapons = player ? player->weaponManager.get() : nullptr;
  if (!weapons) return;
  WeaponBehavior* weapon = nullptr;
  // A numbered weapon the player does not hold falls back to the one in hand.
  if (weaponNumber > 0 && weapons->HasWeapon(weaponNumber)) {
    if (GameObject* w = weapons->weaponOrder[size_t(weaponNumber)].get())
      weapon = w->GetComponentInChildren<WeaponBehavior>(true);
  } else {
    weapon = weapons->CurrentWeaponBehavior();
  }
  if (!weapon) return;
  // Set before the removal, so a second contact cannot give the rounds twice.
  collected = true;
  weapon->AddAmmo(rounds);
  log::Infof("pickup: '{}' gave {} rounds", gameObject()->Path(), rounds);
  if (SpawnAmmoPickups* s = respawn.get()) s->SpawnPickup();
  Destroy(gameObject());
}

}  // namespace cm
