#pragma once
// The pickup's slow glow.
#include "platform/engine.h"
#include "platform/rendering.h"

namespace cm {

class AmmoIndicator : public Component {
  CM_COMPONENT(AmmoIndicator, Component)
 public:
  MaterialInstance* mat = nullptr;  // the renderer's own material, taken at start
  float floor = 0;
  float ceiling = 1;

  void Start() override;
  void Update() override;
  // The glow factor at game time `now` (before the gamma conversion).
  float Glow(float now) const { return floor + Mathf::PingPong(now, ceiling - floor); }

  static void Reflect(Reflector<AmmoIndicator>& r) { r.CM_FIELD(floor).CM_FIELD(ceiling); }
};

}  // namespace cm
