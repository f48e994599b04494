#pragma once
// The small trigger components that report places into the level flow:
//   PickAbleObjectsPicker  offers the pick-up button while an item ("PickObj") is in reach;
//   DangerousArea          the warning sound while the player is inside;
//   RedZoneDetector        its carrier entering a "redzone" loses the level.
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

class DangerousArea : public GameElements {
  CM_COMPONENT(DangerousArea, GameElements)
 public:
  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  static void Reflect(Reflector<DangerousArea>&) {}
};

class RedZoneDetector : public GameElements {
  CM_COMPONENT(RedZoneDetector, GameElements)
 public:
  void OnTriggerEnter(Collider* other) override;
  static void Reflect(Reflector<RedZoneDetector>&) {}
};

}  // namespace cm
