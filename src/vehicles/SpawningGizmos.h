#pragma once
// SpawningGizmos: an editor-only marker, a red sphere of radius `size` drawn in
// the scene editor; nothing in the running game.
#include "platform/engine.h"

namespace cm {

class SpawningGizmos : public Component {
  CM_COMPONENT(SpawningGizmos, Component)
 public:
  float size = 1;  // sphere radius, metres

  static void Reflect(Reflector<SpawningGizmos>& r) { r.CM_FIELD(size, "metres"); }
};

}  // namespace cm
