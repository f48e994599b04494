#pragma once
// LevelsUIManager: the gameplay scene's weapon-button interface, one per
// scene (the newest copy wins). Destinations and the start of a level choose
// the on-foot player's weapon through SelectWeapon.
#include <cstdint>

#include "platform/engine.h"
#include "platform/ui.h"

namespace cm {

class LevelsUIManager : public Component {
  CM_COMPONENT(LevelsUIManager, Component)
 public:
  static inline Ref<LevelsUIManager> instance;  // the live instance

  // --- scene data ----------------------------------------------------------
  Ref<GameObject> Sit;              // not used
  Ref<GameObject> Stand;            // not used
  Ref<GameObject> UsePickupButton;  // not used
  Ref<GameObject> FPSShootingUI;    // not used
  Ref<Button>
      StartWeapon;  // weapon button pressed at start; its sibling position picks the ammo template
  Ref<Transform> weaponParent;  // parent of the weapon buttons, one child per weapon
  int32_t weaponNo = 1;         // package weapon number last selected
  bool hasSwitched = false;     // not used

  void Awake() override;  // MakeSingleton(false, true)
  void Start() override;  // InitWeapons()

  void MakeSingleton(bool shouldUsePreviousObject, bool shouldDestroyOnLoad);
  // Presses the weapon button at the scene controller's `currentWeapon`.
  void InitWeapons();
  // Makes the on-foot player's weapon manager switch to package weapon
  // `_weaponNo` (0 = no weapon) and start with it.
  void SelectWeapon(int _weaponNo);

  static void Reflect(Reflector<LevelsUIManager>& r) {
    r.CM_STATIC(instance)
        .CM_FIELD(Sit)
        .CM_FIELD(Stand)
        .CM_FIELD(UsePickupButton)
        .CM_FIELD(FPSShootingUI)
        .CM_FIELD(StartWeapon)
        .CM_FIELD(weaponParent)
        .CM_FIELD(weaponNo, "package weapon number")
        .CM_FIELD(hasSwitched)
        .CM_METHOD(InitWeapons)
        .CM_METHOD(SelectWeapon);
  }
};

}  // namespace cm
