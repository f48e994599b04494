#include "core/LevelsUIManager.h"

#include "core/LevelsController.h"
#include "core/Singleton.h"
#include "packages/onfoot/onfoot.h"
#include "platform/log.h"

namespace cm {

namespace {

// The on-foot player's weapon manager, held by the on-foot player component.
// There is one on-foot player per gameplay scene; it is found directly
// rather than through the on-foot camera rig's camera component.
WeaponManager* FindWeaponManager() {
  auto* player = FindObjectOfType<FPSPlayer>(/*includeInactive=*/true);
  if (!player) {
    log::Error("LevelsUIManager: no on-foot player to give the weapon to");
    return nullptr;
  }
  if (!player->weaponManager) {
    log::Errorf("LevelsUIManager: the on-foot player '{}' has no weapon manager",
                player->gameObject()->Path());
    return nullptr;
  }
  return player->weaponManager.get();
}

}  // namespace

void LevelsUIManager::Awake() { MakeSingleton(false, true); }

void LevelsUIManager::Start() { InitWeapons(); }

void LevelsUIManager::MakeSingleton(bool shouldUsePreviousObject, bool shouldDestroyOnLoad) {
  MakeSingletonOf(this, instance, shouldUsePreviousObject, shouldDestroyOnLoad);
}

void LevelsUIManager::InitWeapons() {
  int32_t weapon = SceneControllerSetting("currentWeapon", 0);
  if (!weaponParent || weapon < 0 || weapon >= weaponParent->childCount()) {
    log::Errorf("LevelsUIManager on '{}': no weapon button at position {}", gameObject()->Path(),
                weapon);
    return;
  }
  StartWeapon = weaponParent->GetChild(weapon)->gameObject()->GetComponent<Button>();
  if (!StartWeapon) {
    log::Errorf("LevelsUIManager: weapon '{}' has no button",
                weaponParent->GetChild(weapon)->gameObject()->Path());
    return;
  }
  // As if pressed: the handlers run even while the weapon panel is hidden at
  // the start of the level.
  StartWeapon->onClick.Invoke();
}

void LevelsUIManager::SelectWeapon(int _weaponNo) {
  weaponNo = _weaponNo;
  WeaponManager* manager = FindWeaponManager();
  if (!manager) return;
  manager->firstWeapon = _weaponNo;
  // An ordinary switch (not an off-hand throw), run by this component so that
  // it goes on whatever the weapon manager's object does meanwhile.
  StartCoroutine(manager->SelectWeapon(_weaponNo, /*isOffhandThrow=*/false));
}

}  // namespace cm
