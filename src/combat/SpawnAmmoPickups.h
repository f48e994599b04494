#pragma once
// A pickup for the start weapon at the next spawn point (the spawner's
// children) in turn.
#include <cstdint>

#include "core/GameController.h"
#include "platform/engine.h"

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

}  // namespace cm
