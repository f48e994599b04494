#pragma once
// LevelCompleteTrigger: a trigger volume that completes the current
// destination when the player enters it, then switches itself off so that
// it counts once.
#include "core/GameElements.h"

namespace cm {

class LevelCompleteTrigger : public GameElements {
  CM_COMPONENT(LevelCompleteTrigger, GameElements)
 public:
  // A collider tagged "Player" entered: next destination, then this
  // trigger's own object is deactivated.
  void OnTriggerEnter(Collider* other) override;

  static void Reflect(Reflector<LevelCompleteTrigger>&) {}
};

}  // namespace cm
