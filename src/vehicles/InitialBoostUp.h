#pragma once
// InitialBoostUp: a start push for a rigid body. Each time it is enabled it
// pushes the body along its object's forward axis (force 100000 for one
// physics step) and once more 1 s later.
#include "platform/engine.h"

namespace cm {

class InitialBoostUp : public Component {
  CM_COMPONENT(InitialBoostUp, Component)
 public:
  static constexpr float kBoostForce = 100000;  // newtons, acting for one physics step

  void OnEnable() override;
  void OneMoreBoost();

  static void Reflect(Reflector<InitialBoostUp>& r) { r.CM_METHOD(OneMoreBoost); }

 private:
  void Push();
};

}  // namespace cm
