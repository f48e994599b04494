#pragma once
// RotateThirdWheel: a wheel that copies another wheel's world rotation every
// frame (after the vehicle packages have turned their wheels).
#include "platform/engine.h"

namespace cm {

class RotateThirdWheel : public Component {
  CM_COMPONENT(RotateThirdWheel, Component)
 public:
  Ref<Transform> otherTransform;

  void LateUpdate() override {
    if (Transform* other = otherTransform.get()) transform()->setRotation(other->rotation());
  }

  static void Reflect(Reflector<RotateThirdWheel>& r) { r.CM_FIELD(otherTransform); }
};

}  // namespace cm
