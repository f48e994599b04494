#pragma once
// LevelFailTrigger: a trigger volume that loses the level when the player
// enters it, then switches itself off.
#include "core/GameElements.h"

namespace cm {

class LevelFailTrigger : public GameElements {
  CM_COMPONENT(LevelFailTrigger, GameElements)
 public:
  // A collider tagged "Player" entered: GameOver(), then this trigger's own
  // object is deactivated.
  void OnTriggerEnter(Collider* other) override;

  static void Reflect(Reflector<LevelFailTrigger>&) {}
};

}  // namespace cm
