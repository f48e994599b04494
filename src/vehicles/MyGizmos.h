#pragma once
// MyGizmos: an editor-only marker, a yellow sphere of radius `size` drawn in
// the scene editor; nothing in the running game.
#include "platform/engine.h"

namespace cm {

class MyGizmos : public Component {
  CM_COMPONENT(MyGizmos, Component)
 public:
  float size = 1;  // sphere radius, metres

  static void Reflect(Reflector<MyGizmos>& r) { r.CM_FIELD(size, "metres"); }
};

}  // namespace cm
