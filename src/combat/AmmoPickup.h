#pragma once
#include <cstdint>

#include "combat/SpawnAmmoPickups.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace cm {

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
