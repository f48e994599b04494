#pragma once
// The on-foot (first-person) package: the player's hit points and health
// bar, the weapon manager, and the on-foot group that switches the player's
// own objects together.
//
// The package knows nothing of the game. Where the game needs the player to
// report (its death) or to read game state (the level being played), the
// game installs FPSPlayer::hooks once at start-up.
//
// Movement, look, aiming and shooting come with combat; they are not here.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace cm {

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
class WeaponManager : public Component {
  CM_COMPONENT(WeaponManager, Component)
 public:
  // --- scene data
  std::vector<Ref<GameObject>> weaponOrder;  // weapon objects by package number
  int32_t firstWeapon = 0;                   // number selected when the manager starts
  float switchTime = 0.5f;                   // seconds to put the weapon in hand away

  // --- run-time state
  int32_t currentWeapon = 0;  // number of the weapon in hand
  bool switching = false;     // a timed switch is waiting

  // Shows firstWeapon at once.
  void Start() override;

  // The timed switch to weapon `weaponNumber`. Start it on any component:
  // `StartCoroutine(manager->SelectWeapon(n, false))`; it stays safe if the
  // manager is destroyed meanwhile. Off-hand throws (a grenade thrown while
  // the weapon stays in hand) come with combat: until then such a request
  // is refused with a warning.
  Routine SelectWeapon(int32_t weaponNumber, bool isOffhandThrow = false);
  // Shows weapon `weaponNumber` at once, cancelling any waiting switch.
  void SetWeapon(int32_t weaponNumber);
  // True when `weaponNumber` names a weapon of this manager (0 always does).
  bool HasWeapon(int32_t weaponNumber) const;

  static void Reflect(Reflector<WeaponManager>& r) {
    r.CM_FIELD(weaponOrder)
        .CM_FIELD(firstWeapon, "package weapon number")
        .CM_FIELD(switchTime, "seconds")
        .property("currentWeapon", [](const WeaponManager& m) { return m.currentWeapon; })
        .property("switching", [](const WeaponManager& m) { return m.switching; })
        .CM_METHOD(SetWeapon);
  }

 private:
  void Show(int32_t weaponNumber);
  uint32_t switchSerial_ = 0;  // the newest switch; older ones end without acting
};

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
  };
  static inline GameHooks hooks;

  // --- scene data
  float hitPoints = kDefaultHitPoints;  // current hit points (the scene value is the start value)
  Ref<Slider> healthBar;                // energy bar; its range is scene data
  Ref<GameObject> weaponObj;            // the weapon object (the camera rig moves it)
  Ref<WeaponManager> weaponManager;     // the player's weapons, on weaponObj or below it

  // --- run-time state
  bool dead = false;  // hit points fell below 1

  // Reads the level index: on the last level the player starts with
  // kLastLevelHitPoints.
  void Start() override;

  // One damage step (see above).
  void ApplyDamage(float damage);

  static void Reflect(Reflector<FPSPlayer>& r) {
    r.CM_FIELD(hitPoints)
        .CM_FIELD(healthBar)
        .CM_FIELD(weaponObj)
        .CM_FIELD(weaponManager)
        .property("dead", [](const FPSPlayer& p) { return p.dead; })
        .CM_METHOD(ApplyDamage);
  }
};

// The on-foot group: a list of objects that follow this component's enabled
// state (the on-foot player's own objects, which need not be its children).
// The first entry is the on-foot player's own object. Shutting the
// application down does not toggle them.
class FPSThings : public Component {
  CM_COMPONENT(FPSThings, Component)
 public:
  // --- scene data
  std::vector<Ref<GameObject>> FpsAllThings;  // empty entries are skipped

  // --- run-time state
  bool quitting = false;  // the application is shutting down

  void OnEnable() override { ActivateThings(true); }
  void OnDisable() override {
    if (!quitting) ActivateThings(false);
  }
  void OnApplicationQuit() override { quitting = true; }

  void ActivateThings(bool val);

  static void Reflect(Reflector<FPSThings>& r) {
    r.CM_FIELD(FpsAllThings)
        .property("quitting", [](const FPSThings& t) { return t.quitting; })
        .CM_METHOD(ActivateThings);
  }
};

// Registers the on-foot package's component types.
void RegisterOnFootTypes();

}  // namespace cm
