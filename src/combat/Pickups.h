#pragma once
// Ammunition pickups and effect clean-up:
//   SpawnAmmoPickups  a pickup for the start weapon at the next spawn point (its children) in turn;
//   AmmoIndicator     the pickup's slow glow;
//   DestroyEffect     a spent effect removes itself after 2 s (at once on Z, X or C);
//   AmmoPickup        the pickup itself: the player walking in gets its rounds.
#include <cstdint>

#include "core/GameController.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/rendering.h"

namespace cm {

class SpawnAmmoPickups : public Component {
  CM_COMPONENT(SpawnAmmoPickups, Component)
 public:
  Ref<GameController> gameControllerInstance;
  int32_t spawnIndex = 0;

  void Awake() override { gameControllerInstance = GameController::instance; }
  void SpawnPickup();

  static void Reflect(Reflector<SpawnAmmoPickups>& r) {
    r.property("spawnIndex", [](const SpawnAmmoPickups& s) {
       return s.spawnIndex;
     }).CM_METHOD(SpawnPickup);
  }
};

class AmmoIndicator : public Component {
  CM_COMPONENT(AmmoIndicator, Component)
 public:
  MaterialInstance* mat = nullptr;  // the renderer's own material, taken at start
  float floor = 0;
  float ceiling = 1;

  void Start() override;
  void Update() override;
  // The glow factor at game time `now` (before the gamma conversion).
  float Glow(float now) const { return floor + Mathf::PingPong(now, ceiling - floor); }

  static void Reflect(Reflector<AmmoIndicator>& r) { r.CM_FIELD(floor).CM_FIELD(ceiling); }
};

class DestroyEffect : public Component {
  CM_COMPONENT(DestroyEffect, Component)
 public:
  void Start() override { StartCoroutine(RemoveLater()); }
  void Update() override;
  static void Reflect(Reflector<DestroyEffect>&) {}

 private:
  Routine RemoveLater();
};

// The collectable: spare rounds for the weapon in hand (or for the weapon
// numbered `weaponNumber`), then the spawner named in `respawn` places the
// next one and this one is removed.
class AmmoPickup : public Component {
  CM_COMPONENT(AmmoPickup, Component)
 public:
  int32_t rounds = 30;
  int32_t weaponNumber = 0;  // 0: the weapon in hand
  Ref<SpawnAmmoPickups> respawn;
  bool collected = false;

  void OnTriggerEnter(Collider* other) override;

  static void Reflect(Reflector<AmmoPickup>& r) {
    r.CM_FIELD(rounds).CM_FIELD(weaponNumber, "0: the weapon in hand").CM_FIELD(respawn);
  }
};

}  // namespace cm
