#pragma once
// ResetBikerScript: on the player's bike. Each checkpoint volume it enters
// becomes the reset point where the bike camera puts a crashed bike back.
#include "platform/engine.h"

namespace cm {

class ResetBikerScript : public Component {
  CM_COMPONENT(ResetBikerScript, Component)
 public:
  void OnTriggerEnter(Collider* other) override;

  static void Reflect(Reflector<ResetBikerScript>&) {}
};

}  // namespace cm
