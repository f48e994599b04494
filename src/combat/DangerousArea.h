#pragma once
// The warning sound while the player is inside.
#include "core/GameElements.h"
#include "platform/physics.h"

namespace cm {

class DangerousArea : public GameElements {
  CM_COMPONENT(DangerousArea, GameElements)
 public:
  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  static void Reflect(Reflector<DangerousArea>&) {}
};

}  // namespace cm
