#pragma once
// CrashController: the wreck sequence of a vehicle or prop hit by an
// explosion (explosives call Crash on what they hit).
//   waitGameOver:
//     1. wait 0.05 s
//     2. `body`, when set, breaks away (detached from its parent, staying
//        where it is in the world)
//     3. every child of `fire` is switched on, in child order
//     4. wait 1 s
//     5. with shouldDestroyObject, the wreck is removed
// Each Crash call runs its own sequence; destroying the object ends them.
#include "platform/engine.h"

namespace cm {

class CrashController : public Component {
  CM_COMPONENT(CrashController, Component)
 public:
  Ref<Transform> body;              // part that breaks away, optional
  Ref<GameObject> fire;             // its children: fire and smoke, off until the crash
  bool shouldDestroyObject = true;  // remove the wreck when the sequence ends

  void Crash();
  Routine waitGameOver();

  static void Reflect(Reflector<CrashController>& r) {
    r.CM_FIELD(body).CM_FIELD(fire).CM_FIELD(shouldDestroyObject).CM_METHOD(Crash);
  }
};

}  // namespace cm
