#pragma once
// WayPointManager: holds a list of waypoint objects for the scene; no
// behaviour of its own.
#include <vector>

#include "platform/engine.h"

namespace cm {

class WayPointManager : public Component {
  CM_COMPONENT(WayPointManager, Component)
 public:
  std::vector<Ref<GameObject>> way_points;

  static void Reflect(Reflector<WayPointManager>& r) { r.CM_FIELD(way_points); }
};

}  // namespace cm
