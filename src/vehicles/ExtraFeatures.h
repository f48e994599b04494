#pragma once
// ExtraFeatures: on each player vehicle, the object whose children are the
// vehicle's camera viewpoints (child 0 the default chase view).
#include "platform/engine.h"

namespace cm {

class ExtraFeatures : public Component {
  CM_COMPONENT(ExtraFeatures, Component)
 public:
  Ref<GameObject> CameraAngle;

  static void Reflect(Reflector<ExtraFeatures>& r) { r.CM_FIELD(CameraAngle); }
};

}  // namespace cm
