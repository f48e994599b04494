#pragma once
// The minimap package: a map component that follows a target. Its markers
// (icons created and deleted under the map) come with the mission flow.
#include "platform/engine.h"

namespace cm {

class Minimap : public Component {
  CM_COMPONENT(Minimap, Component)
 public:
  Ref<Transform> target;  // the map is centred on this object
  float height = 100;     // camera height above the target, metres

  static void Reflect(Reflector<Minimap>& r) { r.CM_FIELD(target).CM_FIELD(height, "metres"); }
};

}  // namespace cm
