#include "core/LevelsUIManager.h"

#include "core/GameController.h"
#include "core/LevelsController.h"
#include "core/Singleton.h"
#include "packages/onfoot/onfoot.h"
#include "platform/log.h"
#include "vehicles/CameraControl.h"

namespace cm {

namespace {

// The on-foot player's weapon manager, reached the way every component
// reaches the on-foot player: GameController.instance.fpsCamera, the camera
// control on it, its player component, that component's weapon manager.
WeaponManager* FindWeaponManager() {
  GameController* gc = GameController::instance.get();
  Transform* rig = gc ? gc->fpsCamera.get() : nullptr;
  CameraControl* camera = rig ? rig->gameObject()->GetComponent<CameraControl>() : nullptr;
  if (!camera) {
    log::Error("LevelsUIManager: no on-foot camera control on GameController.fpsCamera");
    return nullptr;
  }
  camera->ResolveReferences();
  FPSPlayer* player = camera->PlayerComponent.get();
  if (!player) {
    log::Error("LevelsUIManager: the on-foot camera control has no player component");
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
