#pragma once
// A spent effect removes itself after 2 s (at once on Z, X or C).
#include "platform/engine.h"

namespace cm {

class DestroyEffect : public Component {
  CM_COMPONENT(DestroyEffect, Component)
 public:
  void Start() override { StartCoroutine(RemoveLater()); }
  void Update() override;
  static void Reflect(Reflector<DestroyEffect>&) {}

 private:
  Routine RemoveLater();
};

}  // namespace cm
