#pragma once
// DeActivateCutomObject: each time it is enabled, switches Obj off.
#include "platform/engine.h"

namespace cm {

class DeActivateCutomObject : public Component {
  CM_COMPONENT(DeActivateCutomObject, Component)
 public:
  Ref<GameObject> Obj;

  void OnEnable() override {
    if (GameObject* o = Obj.get()) o->SetActive(false);
  }

  static void Reflect(Reflector<DeActivateCutomObject>& r) { r.CM_FIELD(Obj); }
};

}  // namespace cm
