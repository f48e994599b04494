#pragma once
// The on-foot player component: hit points, the health bar, the death
// report into the game, and the references that the camera rig and the
// enemies read (weapon object, weapon manager, weapon effects).
#include <cstdint>
#include <functional>

#include "packages/onfoot/WeaponEffects.h"
#include "packages/onfoot/WeaponManager.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace cm {

// The on-foot player's health. Damage steps:
//   1. a player already below 1 hit point is dead: nothing happens;
//   2. the health bar shows the hit points held now, cut to a whole number
//      (the bar shows the value before this step's damage);
//   3. the damage is subtracted;
//   4. below 1 hit point the player dies: `dead` is set and the death is
//      reported through hooks.onDeath, once.
class FPSPlayer : public Component {
  CM_COMPONENT(FPSPlayer, Component)
 public:
  // The package's start value, and the one the last level uses instead.
  static constexpr float kDefaultHitPoints = 100;
  static constexpr int32_t kLastLevelIndex = 9;
  static constexpr float kLastLevelHitPoints = 160;

  // What the game plugs in. Empty functions are skipped.
  struct GameHooks {
    std::function<int32_t()> levelIndex;      // index of the level being played, read at Start
    std::function<void(FPSPlayer&)> onDeath;  // the player's hit points fell below 1
    // The player used (pressed the use key at) `used`, the first thing
    // within useDistance along his view.
    std::function<void(FPSPlayer&, GameObject& used)> onUse;
  };
  static inline GameHooks hooks;

  // --- scene data
  float hitPoints = kDefaultHitPoints;  // current hit points (the scene value is the start value)
  Ref<Slider> healthBar;                // energy bar; its range is scene data
  Ref<GameObject> weaponObj;            // the weapon object (the camera rig moves it)
  Ref<WeaponManager> weaponManager;     // the player's weapons, on weaponObj or below it
  Ref<WeaponEffects> weaponEffects;     // explosions, impacts and decals of the player's world
  bool removePrefabRoot = true;         // the player object sits at the scene root (no parent)
  float useDistance = 2.5f;             // metres: reach of the use key
  float orderDistance = 60;             // metres: reach of an order to the followers

  // --- run-time state written by aiming and the weapons
  bool zoomed = false;              // aiming through the sights
  bool offhandThrowActive = false;  // a grenade is being thrown with the off hand

  // --- run-time state
  bool dead = false;  // hit points fell below 1

  // Reads the level index: on the last level the player starts with
  // kLastLevelHitPoints.
  void Start() override;

  // The use key: the first collider along the view within useDistance;
  // the order key: OrderFollowers.
  void Update() override;

  // Sends the enemies that follow the player to the first solid thing
  // along his view within orderDistance (through the scene's registry).
  // False when nothing is in reach or there is no registry.
  bool OrderFollowers();

  // One damage step (see above).
  void ApplyDamage(float damage);

  static void Reflect(Reflector<FPSPlayer>& r) {
    r.CM_FIELD(hitPoints)
        .CM_FIELD(healthBar)
        .CM_FIELD(weaponObj)
        .CM_FIELD(weaponManager)
        .CM_FIELD(weaponEffects)
        .CM_FIELD(removePrefabRoot)
        .CM_FIELD(useDistance, "metres")
        .CM_FIELD(orderDistance, "metres")
        .property("zoomed", [](const FPSPlayer& p) { return p.zoomed; })
        .property("offhandThrowActive", [](const FPSPlayer& p) { return p.offhandThrowActive; })
        .property("dead", [](const FPSPlayer& p) { return p.dead; })
        .CM_METHOD(ApplyDamage)
        .method("OrderFollowers", &FPSPlayer::OrderByName);
  }

 private:
  void OrderByName() { OrderFollowers(); }
  Transform* View();  // the camera the weapons hang from, or the player
  // The first solid collider along the view within `distance`.
  bool LookAt(float distance, RaycastHit& hit);
};

}  // namespace cm
