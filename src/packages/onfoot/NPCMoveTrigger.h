#pragma once
// A move trigger: a trigger volume that moves the player's followers on.
// When the player ("Player") walks into it, every member of the registry
// that follows him is sent on; when a follower walks into it, that one is.
// Each member is sent once per trigger:
//   1. it turns towards `movePosition` for `turnSeconds`;
//   2. it is sent there, running, and marked as moved on by a trigger
//      (the enemy's `followed`).
// A volume without `movePosition` sends them to its own position.
#include <cstdint>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

namespace cm {

class NPCRegistry;

class NPCMoveTrigger : public Component {
  CM_COMPONENT(NPCMoveTrigger, Component)
 public:
  // --- scene data
  Ref<Transform> movePosition;  // where the followers go; none: this volume
  float turnSeconds = 0.5f;     // seconds of turning before they set off

  // --- run-time state
  int32_t sentCount = 0;  // members sent on so far

  void OnTriggerEnter(Collider* other) override;

  static void Reflect(Reflector<NPCMoveTrigger>& r) {
    r.CM_FIELD(movePosition)
        .CM_FIELD(turnSeconds, "seconds")
        .property("sentCount", [](const NPCMoveTrigger& t) { return t.sentCount; });
  }

 private:
  Vector3 Destination();
  void SendOn(Component* member);
  Routine TurnThenSend(Ref<Component> member, Vector3 destination);
  std::vector<Ref<Component>> sent_;  // members this trigger has sent
};

}  // namespace cm
