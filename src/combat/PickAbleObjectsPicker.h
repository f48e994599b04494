#pragma once
// Offers the pick-up button while an item ("PickObj") is in reach.
#include "core/GameElements.h"
#include "platform/physics.h"

namespace cm {

class PickAbleObjectsPicker : public GameElements {
  CM_COMPONENT(PickAbleObjectsPicker, GameElements)
 public:
  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  static void Reflect(Reflector<PickAbleObjectsPicker>&) {}
};

}  // namespace cm
