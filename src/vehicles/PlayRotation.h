#pragma once
// PlayRotation: two lights that take turns, each on for `speed` seconds,
// for as long as the object lives (a police car's flashers).
#include "platform/engine.h"
#include "platform/rendering.h"

namespace cm {

class PlayRotation : public Component {
  CM_COMPONENT(PlayRotation, Component)
 public:
  Ref<Light> blue;
  Ref<Light> red;
  float speed = 1;  // seconds each light stays on

  void Awake() override { Invoke("ChangeLight", speed); }
  void ChangeLight();

  static void Reflect(Reflector<PlayRotation>& r) {
    r.CM_FIELD(blue).CM_FIELD(red).CM_FIELD(speed, "seconds").CM_METHOD(ChangeLight);
  }
};

}  // namespace cm
