#pragma once
#include "platform/engine.h"
#include "platform/eventlist.h"

namespace cm {

// SelectionSceneEvents: runs its event list once, when it starts. The
// selection screens bind their "show the saved progress" operations
// (medals, best times, strip position) to it, so which of them run on
// opening stays scene data.
class SelectionSceneEvents : public Component {
  CM_COMPONENT(SelectionSceneEvents, Component)
 public:
  EventList onStart;  // run once, on the first frame of the scene

  void Start() override { onStart.Invoke(); }

  static void Reflect(Reflector<SelectionSceneEvents>& r) { r.CM_FIELD(onStart); }
};

}  // namespace cm
