#pragma once
// MoveForward: moves its object along its own forward axis every frame.
#include "platform/engine.h"

namespace cm {

class MoveForward : public Component {
  CM_COMPONENT(MoveForward, Component)
 public:
  float moveSpeed = 0;  // metres per second; negative moves backward

  void Update() override {
    transform()->Translate(Vector3::forward() * (moveSpeed * Time::deltaTime()), Space::Self);
  }

  static void Reflect(Reflector<MoveForward>& r) { r.CM_FIELD(moveSpeed, "m/s"); }
};

}  // namespace cm
