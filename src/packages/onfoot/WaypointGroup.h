#pragma once
// A patrol route: an ordered list of waypoint transforms (the object's
// children in sibling order when the list is left empty).
#include <vector>

#include "platform/engine.h"

namespace cm {

class WaypointGroup : public Component {
  CM_COMPONENT(WaypointGroup, Component)
 public:
  std::vector<Ref<Transform>> wayPoints;

  void Awake() override {
    if (!wayPoints.empty()) return;
    for (Transform* child : transform()->children()) wayPoints.emplace_back(child);
  }

  static void Reflect(Reflector<WaypointGroup>& r) { r.CM_FIELD(wayPoints); }
};

}  // namespace cm
