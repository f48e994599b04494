#pragma once
// LookAtObject: keeps its forward axis on the active player. Each enable
// adds MyEvent to the player controller's LookAtTargetSetting, which sets
// the target to the controller's currentActivePlayer after every switch.
// Without a target it does not turn.
#include "core/GameElements.h"

namespace cm {

class LookAtObject : public GameElements {
  CM_COMPONENT(LookAtObject, GameElements)
 public:
  Ref<Transform> target;

  void OnEnable() override;
  void Update() override;
  void MyEvent();

  static void Reflect(Reflector<LookAtObject>& r) { r.CM_FIELD(target).CM_METHOD(MyEvent); }
};

}  // namespace cm
