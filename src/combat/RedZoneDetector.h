#pragma once
// Its carrier entering a "redzone" loses the level.
#include "core/GameElements.h"
#include "platform/physics.h"

namespace cm {

class RedZoneDetector : public GameElements {
  CM_COMPONENT(RedZoneDetector, GameElements)
 public:
  void OnTriggerEnter(Collider* other) override;
  static void Reflect(Reflector<RedZoneDetector>&) {}
};

}  // namespace cm
